// The input script: its two line patterns, comments, button names and the per-frame rule.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/input_script.h"
#include "tests/host_test_support.h"

static int load_script(const std::string& text, std::string* err = nullptr) {
    free(script_items);
    script_items = nullptr;
    script_item_count = 0;
    std::string path = scratch_dir() + "/script.txt";
    write_file(path, text);
    testing::internal::CaptureStderr();
    int rc = load_input_script(path.c_str());
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e.empty() ? e : e.substr(e.find(':'));   // drop the path
    return rc;
}

static input_state at(int64_t frame) {
    input_state s = {};
    input_script_apply(frame, &s);
    return s;
}

TEST(InputScript, LinesAndTheFramesTheyCover) {
    // clang-format off
    struct {
        const char* line;
        int64_t frame;
        bool pressed;   // does the line press anything on that frame
    } cases[] = {
        {"100 start", 99, false},       {"100 start", 100, true},   {"100 start", 105, true},
        {"100 start", 106, false},      {"100-100 a", 100, true},   {"100-100 a", 101, false},
        {"200-100 a", 150, false},      {"0 coin", 0, true},        {"-5-10 a", 0, true},
        {"-5-10 a", 10, true},          {"-5-10 a", 11, false},     {"  +7 a", 12, true},
        {"100up", 100, true},           {"# 100 start", 100, false}, {"", 0, false},
        {"100 a # comment", 100, true}, {"start 100", 100, false},
        // Frame numbers past 32 bits stand for frames that never come (or came long ago);
        // they do not wrap round onto the first frames.
        {"4294967296 a", 0, false},     {"9223372036854775807 a", 3, false},
        {"99999999999999999999 a", 3, false}, {"-4294967296-5 a", 5, true},
        {"-4294967296-5 a", 6, false},  {"0-4294967296 a", 7, true},
        {"2147483647 a", 0, false},
    };
    // clang-format on
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.frame));
        ASSERT_EQ(load_script(std::string(c.line) + "\n"), 0);
        input_state s = at(c.frame);
        bool any = s.p1 | s.p2 | s.start | s.coin;
        EXPECT_EQ(any, c.pressed);
    }
}

TEST(InputScript, ButtonNamesSetTheirBytes) {
    ASSERT_EQ(load_script("100 a+b+start\n"
                          "100 up down\n"       // only the first word counts
                          "100 p2left++p2d\n"   // empty parts are skipped
                          "100 +right+\n"
                          "100 start2+select+coin+coin2+service+test+c+d\n"),
              0);
    input_state s = at(102);
    EXPECT_EQ(s.p1, 0x10 | 0x20 | 0x01 | 0x08 | 0x40 | 0x80);
    EXPECT_EQ(s.p2, 0x04 | 0x80);
    EXPECT_EQ(s.start, 1);
    EXPECT_EQ(s.start2, 1);
    EXPECT_EQ(s.select, 1);
    EXPECT_EQ(s.select2, 0);
    EXPECT_EQ(s.coin, 1);
    EXPECT_EQ(s.coin2, 1);
    EXPECT_EQ(s.service, 1);
    EXPECT_EQ(s.test, 1);
}

TEST(InputScript, ItemsOrIntoTheFrameAndLeaveTheSecondSelect) {
    ASSERT_EQ(load_script("10 left\n10 right\n"), 0);
    input_state s = {};
    s.p1 = 0x10;   // a key held in the window
    s.select2 = 1;
    input_script_apply(12, &s);
    EXPECT_EQ(s.p1, 0x10 | 0x04 | 0x08);
    EXPECT_EQ(s.select2, 1);
    // A script's own select2 byte (not reachable by name) is not copied either.
    script_items[0].inputs.select2 = 1;
    input_state t = {};
    input_script_apply(12, &t);
    EXPECT_EQ(t.select2, 0);
}

TEST(InputScript, UnknownButtonsAreReportedWithTheirLine) {
    struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"100 A\n", ":1: unknown button 'A'\n"},
        {"# header\n\n100 a\n100-200\n", ":4: unknown button '-200'\n"},
        {"100 a+jump\n", ":1: unknown button 'jump'\n"},
        // A line of more than 255 characters is read as two, each counted.
        {std::string(300, ' ') + "\n7 b+x\n", ":3: unknown button 'x'\n"},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_EQ(load_script(c.text, &err), -1);
        EXPECT_EQ(err, c.message);
    }
}

TEST(InputScript, MissingOrUnreadableFile) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_input_script("/nonexistent/script.txt"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: cannot open /nonexistent/script.txt\n");
    // A folder opens here but gives no lines: it is no script, not an empty one.
    std::string dir = scratch_dir();
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_input_script(dir.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot open " + dir + "\n");
}
