// The crash report, seen from outside: a helper program crashes on purpose and its standard
// error stream and end are checked.
#include <gtest/gtest.h>

#include "tests/host_test_support.h"

// "  name  file:line": the name, the file and the line; false for any other form.
static bool frame_line(const std::string& s, std::string* name, std::string* file, int* line) {
    // Exactly two leading spaces are accepted; the size test comes first so that s[2] exists.
    if (s.rfind("  ", 0) != 0 || s.size() < 3 || s[2] == ' ') return false;
    // Searching from the end lets the name hold single spaces and "::". In "  crash_divide()
    // a.cpp:12" the gap is at 16 and the colon at 23, which gives a 14-character name and a
    // 5-character file.
    size_t gap = s.rfind("  ");
    size_t colon = s.rfind(':');
    // A gap at 0 is just the indent, with no file after it. A colon before the gap belongs to the
    // name and would make the file's length wrap around.
    if (gap <= 2 || colon == std::string::npos || colon < gap) return false;
    *name = s.substr(2, gap - 2);
    *file = s.substr(gap + 2, colon - gap - 2);
    // Checked for digits first, since std::stoi throws on text without a number and would accept
    // trailing characters.
    std::string number = s.substr(colon + 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    *line = std::stoi(number);
    return true;
}

// "*** crash: exception CODE at ADDRESS" with a hexadecimal address.
static bool exception_line(const std::string& s, const std::string& code) {
    std::string head = "*** crash: exception " + code + " at ";
    if (s.rfind(head, 0) != 0) return false;
    std::string address = s.substr(head.size());
    // The 0x prefix is optional, but the digits must be lowercase.
    if (address.rfind("0x", 0) == 0) address = address.substr(2);
    return !address.empty() && address.find_first_not_of("0123456789abcdef") == std::string::npos;
}

struct crash_run {
    std::vector<std::string> lines;
    int signal = 0;
};

// The crash happens in a separate process, so the test program survives to read its output and the
// signal that ended it.
static crash_run run_crash_helper(const char* mode) {
    program_run p = run_program({HALVORN_CRASH_HELPER, mode});
    return {p.lines(), p.signal()};
}

TEST(CrashReport, FaultsGiveTheirCodeAndTheFaultingFunctionFirst) {
    struct {
        const char* mode;
        const char* code;
        int signal;
        const char* function;
    } cases[] = {
        {"access", "C0000005", SIGSEGV, "crash_invalid_write()"},
        {"divide", "C0000094", SIGFPE, "crash_divide()"},
        {"illegal", "C000001D", SIGILL, "crash_illegal()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        crash_run r = run_crash_helper(c.mode);
        // Guards the indexing below; a failed ASSERT leaves the whole test, so later modes are not
        // run.
        ASSERT_GE(r.lines.size(), 3u);
        EXPECT_EQ(r.lines[0], "");   // the report opens with an empty line
        EXPECT_TRUE(exception_line(r.lines[1], c.code)) << r.lines[1];
        std::string name, file;
        int line = 0;
        ASSERT_TRUE(frame_line(r.lines[2], &name, &file, &line)) << r.lines[2];
        EXPECT_EQ(name, c.function);
        EXPECT_NE(file.find("crash_helper.cpp"), std::string::npos);
        EXPECT_GT(line, 0);
        EXPECT_EQ(r.signal, c.signal);   // and the process still ends by its fault
    }
}

// Frame 0 is the faulting function and the other 31 are its recursive callers, so the helper must
// recurse at least that deep. The exact count also shows that nothing is printed after the last
// frame.
TEST(CrashReport, DeepStackStopsAtThirtyTwoFrames) {
    crash_run r = run_crash_helper("deep");
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_NE(r.lines[1].find("exception C0000005"), std::string::npos);
    std::vector<std::string> frames(r.lines.begin() + 2, r.lines.end());
    ASSERT_EQ(frames.size(), 32u);
    EXPECT_NE(frames[0].find("crash_invalid_write()"), std::string::npos) << frames[0];
    for (size_t i = 1; i < frames.size(); i++) {
        std::string name, file;
        int line = 0;
        ASSERT_TRUE(frame_line(frames[i], &name, &file, &line)) << frames[i];
        EXPECT_EQ(name, "crash_deep(int)");
        EXPECT_NE(file.find("crash_helper.cpp"), std::string::npos) << frames[i];
    }
}

TEST(CrashReport, CodeWithoutSymbolsIsNamedByQuestionMark) {
    crash_run r = run_crash_helper("nosymbol");
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_TRUE(exception_line(r.lines[1], "C000001D")) << r.lines[1];
    // Compared whole, because this form has no file or line and frame_line would reject it.
    EXPECT_EQ(r.lines[2], "  ?+0x0");
    EXPECT_EQ(r.signal, SIGILL);
}
