// The crash report, seen from outside: a helper program crashes on purpose and its standard
// error stream and end are checked.
#include <gtest/gtest.h>

#include <regex>

#include "tests/host_test_support.h"

struct crash_run {
    std::vector<std::string> lines;
    int signal = 0;
};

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
        ASSERT_GE(r.lines.size(), 3u);
        EXPECT_EQ(r.lines[0], "");   // the report opens with an empty line
        EXPECT_TRUE(std::regex_match(
            r.lines[1], std::regex(std::string(R"(\*\*\* crash: exception )") + c.code +
                                   " at (0x)?[0-9a-f]+")))
            << r.lines[1];
        // "  name  file:line" for a frame with line information
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.lines[2], m, std::regex(R"(  (\S.*)  (\S+):([0-9]+))")))
            << r.lines[2];
        EXPECT_EQ(m[1], c.function);
        EXPECT_NE(m[2].str().find("crash_helper.cpp"), std::string::npos);
        EXPECT_EQ(r.signal, c.signal);   // and the process still ends by its fault
    }
}

TEST(CrashReport, DeepStackStopsAtThirtyTwoFrames) {
    crash_run r = run_crash_helper("deep");
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_NE(r.lines[1].find("exception C0000005"), std::string::npos);
    std::vector<std::string> frames(r.lines.begin() + 2, r.lines.end());
    ASSERT_EQ(frames.size(), 32u);
    EXPECT_NE(frames[0].find("crash_invalid_write()"), std::string::npos) << frames[0];
    for (size_t i = 1; i < frames.size(); i++) {
        EXPECT_NE(frames[i].find("crash_deep(int)"), std::string::npos) << frames[i];
        EXPECT_NE(frames[i].find("crash_helper.cpp:"), std::string::npos) << frames[i];
    }
}
