// The published single-instruction vectors, one test per file: every test without an address
// error must end in the recorded state (apart from the named rules where the interpreter
// follows translated code), and the cycle counts must agree for at least 99% of them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/test_support.h"
#include "tests/vectors/m68k_vector_runner.h"

namespace {

std::string m68000_dir() { return vectors_dir() + "/m68000"; }

std::vector<std::string> files_or_none() {
    std::vector<std::string> files = vector_files(m68000_dir());
    if (files.empty()) files.push_back("");  // one test that reports the folder as absent
    return files;
}

class M68kVectors : public ::testing::TestWithParam<std::string> {};

TEST_P(M68kVectors, StateAndCycles) {
    if (GetParam().empty()) GTEST_SKIP() << "no 68000 vectors in " << m68000_dir();
    vector_file_result r = run_vector_file(GetParam(), vector_options{});
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_GT(r.tests, 0u);
    EXPECT_EQ(r.failed, 0u) << format_vector_result(r);
    uint32_t compared = r.tests - r.address_errors;
    EXPECT_GE(r.cycles_agree * 100.0, compared * 99.0) << format_vector_result(r);
    RecordProperty("result", format_vector_result(r));
}

std::string file_stem(const ::testing::TestParamInfo<std::string>& info) {
    if (info.param.empty()) return "absent";
    std::string name = std::filesystem::path(info.param).filename().string();
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, M68kVectors, ::testing::ValuesIn(files_or_none()), file_stem);

}  // namespace
