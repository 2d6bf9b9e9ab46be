// The published single-instruction vectors, one test per file: every test without an address
// error must end in the recorded state (apart from the named rules where the interpreter
// follows translated code), and the cycle counts must agree for at least 99% of them. The
// repository's own part of the vectors runs always; the full files run where they are present.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/test_support.h"
#include "tests/vectors/m68k_vector_runner.h"

namespace {

struct vector_file {
    std::string path;   // empty: the folder holds no vector files
    std::string dir;
    bool required;   // the repository's own set: absent is a failure, not a skip
};

void PrintTo(const vector_file& file, std::ostream* os) {
    *os << (file.path.empty() ? file.dir : file.path);
}

std::vector<vector_file> files_of(const std::string& dir, bool required) {
    std::vector<vector_file> files;
    for (const std::string& path : vector_files(dir)) files.push_back({path, dir, required});
    if (files.empty()) files.push_back({"", dir, required});   // one test that reports it
    return files;
}

class M68kVectors : public ::testing::TestWithParam<vector_file> {};

TEST_P(M68kVectors, StateAndCycles) {
    const vector_file& file = GetParam();
    if (file.path.empty()) {
        if (file.required) FAIL() << "no 68000 vectors in " << file.dir;
        GTEST_SKIP() << "no 68000 vectors in " << file.dir;
    }
    vector_file_result r = run_vector_file(file.path, vector_options{});
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_GT(r.tests, 0u);
    EXPECT_EQ(r.failed, 0u) << format_vector_result(r);
    uint32_t compared = r.tests - r.address_errors;
    EXPECT_GE(r.cycles_agree * 100.0, compared * 99.0) << format_vector_result(r);
    RecordProperty("result", format_vector_result(r));
}

std::string file_stem(const ::testing::TestParamInfo<vector_file>& info) {
    if (info.param.path.empty()) return "absent";
    std::string name = std::filesystem::path(info.param.path).filename().string();
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, M68kVectors,
                         ::testing::ValuesIn(files_of(vectors_dir() + "/m68000", false)),
                         file_stem);
INSTANTIATE_TEST_SUITE_P(Kept, M68kVectors,
                         ::testing::ValuesIn(files_of(kept_vectors_dir() + "/m68000", true)),
                         file_stem);

}   // namespace
