// A small JSON reader for the test vector files: objects, arrays, strings, numbers, true,
// false and null, into a tree of values. No exceptions; a parse error is returned as text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct json_value {
    enum kind_t { null_kind, bool_kind, number_kind, string_kind, array_kind, object_kind };
    kind_t kind = null_kind;
    double number = 0;   // numbers and booleans (1 or 0)
    std::string text;
    std::vector<json_value> items;
    std::vector<std::pair<std::string, json_value>> fields;

    // The member named `key` of an object, or null when there is none.
    const json_value* get(const char* key) const;
    int64_t as_int() const { return int64_t(number); }
};

// Parses one JSON document from text[0..len). Trailing white space is allowed.
bool json_parse(const char* text, size_t len, json_value& out, std::string& error);
