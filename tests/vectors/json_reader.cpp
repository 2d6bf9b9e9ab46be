/*
 * Parses JSON text by recursive descent into a tree of json_value and finds members in the result.
 * json_parse clears the output, sets a cursor on the text and calls value, which chooses by the
 * next character and calls itself for nested values. The reading functions move the shared
 * position past what they accept, or return false, which is passed straight up. They share one
 * error string, which keeps the first message.
 */
#include "tests/vectors/json_reader.h"

#include <cstdlib>
#include <cstring>

// The first of several members with the same name wins. A value that is not an object has no
// fields and gives null. The pointer leads into this value and is good only while fields is
// unchanged.
const json_value* json_value::get(const char* key) const {
    for (auto& f : fields)
        if (f.first == key) return &f.second;
    return nullptr;
}

namespace {

// Bounds the recursion of value, and so the stack. The outermost value has depth 0, so 65 nested
// arrays are accepted and the 66th fails.
constexpr int max_depth = 64;

struct json_cursor {
    const char* p;
    const char* end;
    std::string* error;

    // Returns false so that a caller can report and leave in one statement.
    bool fail(const char* what) {
        if (error->empty()) *error = what;
        return false;
    }
    void skip_space() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) p++;
    }
    bool literal(const char* word) {
        size_t n = strlen(word);
        // The length is compared first, so memcmp never reads past end. Letters that follow the
        // word are left for the caller to reject.
        if (size_t(end - p) < n || memcmp(p, word, n) != 0) return fail("unknown literal");
        p += n;
        return true;
    }
    bool string(std::string& out) {
        p++;   // opening quote
        while (p < end && *p != '"') {
            if (*p == '\\') {
                // A backslash as the last character ends the loop here and is reported as an
                // unterminated string.
                if (++p >= end) break;
                switch (*p) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (end - p < 5) return fail("short \\u escape");
                    char hex[5] = {p[1], p[2], p[3], p[4], 0};
                    unsigned long cp = strtoul(hex, nullptr, 16);
                    out += cp < 0x80 ? char(cp) : '?';
                    // Stops on the last digit; the step shared by all escapes moves past it.
                    p += 4;
                    break;
                }
                default: out += *p; break;
                }
                p++;
            } else {
                out += *p++;
            }
        }
        if (p >= end) return fail("unterminated string");
        p++;
        return true;
    }
    bool number(json_value& v) {
        // strtod needs a terminating zero, which the text, bounded only by end, may not have.
        char buf[64];
        size_t n = 0;
        while (p < end && n < sizeof buf - 1 && (strchr("+-.eE", *p) || (*p >= '0' && *p <= '9')))
            buf[n++] = *p++;
        buf[n] = 0;
        char* stop;
        v.number = strtod(buf, &stop);
        // value sends any character it does not know here, so a stray letter also ends as a bad
        // number.
        if (n == 0 || *stop) return fail("bad number");
        v.kind = json_value::number_kind;
        return true;
    }
    bool value(json_value& v, int depth) {
        if (depth > max_depth) return fail("nested too deeply");
        skip_space();
        if (p >= end) return fail("unexpected end");
        switch (*p) {
        case '{': {
            v.kind = json_value::object_kind;
            p++;
            skip_space();
            if (p < end && *p == '}') {
                p++;
                return true;
            }
            for (;;) {
                skip_space();
                if (p >= end || *p != '"') return fail("expected a member name");
                std::string key;
                if (!string(key)) return false;
                skip_space();
                if (p >= end || *p != ':') return fail("expected ':'");
                p++;
                // The member is added first and parsed in place. The reference stays good because
                // the nested call adds only to the new value's own vectors.
                v.fields.emplace_back(std::move(key), json_value());
                if (!value(v.fields.back().second, depth + 1)) return false;
                skip_space();
                if (p < end && *p == ',') {
                    // Going round again demands another name, so a comma before the closing brace
                    // is an error.
                    p++;
                    continue;
                }
                if (p < end && *p == '}') {
                    p++;
                    return true;
                }
                return fail("expected ',' or '}'");
            }
        }
        case '[': {
            v.kind = json_value::array_kind;
            p++;
            skip_space();
            if (p < end && *p == ']') {
                p++;
                return true;
            }
            for (;;) {
                v.items.emplace_back();
                if (!value(v.items.back(), depth + 1)) return false;
                skip_space();
                if (p < end && *p == ',') {
                    p++;
                    continue;
                }
                if (p < end && *p == ']') {
                    p++;
                    return true;
                }
                return fail("expected ',' or ']'");
            }
        }
        case '"': v.kind = json_value::string_kind; return string(v.text);
        case 't':
            v.kind = json_value::bool_kind;
            v.number = 1;
            return literal("true");
        case 'f':
            v.kind = json_value::bool_kind;
            v.number = 0;
            return literal("false");
        case 'n': v.kind = json_value::null_kind; return literal("null");
        default: return number(v);
        }
    }
};

}   // namespace

// After a failure out holds whatever was built up to that point, so use it only when the result is
// true.
bool json_parse(const char* text, size_t len, json_value& out, std::string& error) {
    error.clear();
    out = json_value();
    json_cursor c{text, text + len, &error};
    if (!c.value(out, 0)) return false;
    c.skip_space();
    if (c.p != c.end) return c.fail("text after the value");
    return true;
}
