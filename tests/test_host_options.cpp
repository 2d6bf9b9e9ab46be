// The command line: option parsing with its defaults and errors, and ROM directory discovery.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "host/options.h"
#include "tests/host_test_support.h"

// Parses a command line given without argv[0]; the strings live as long as the holder.
struct parsed {
    // Owns the argument text. The pointers in argv, and the option fields that parse_options fills
    // from them, point into these strings, so a copied holder would still refer to the first one's
    // text.
    std::vector<std::string> strings;
    std::vector<char*> argv;
    runtime_options o;
    // 0 when the command line was accepted, -1 on an error.
    int result;
    std::string err;
};

static parsed parse(std::vector<std::string> args) {
    parsed p;
    // Stands in for argv[0], so args[i] arrives as argv[i + 1].
    p.strings.push_back("halvorn");
    for (auto& a : args) p.strings.push_back(a);
    // Pointers are taken only once every string is in place: a later push_back could reallocate
    // the vector and move short strings, which keep their characters inside the object, leaving
    // argv dangling.
    for (auto& s : p.strings) p.argv.push_back(s.data());
    // The closing null follows the convention of main and is not counted, since argc below comes
    // from strings.size().
    p.argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    p.result = parse_options(int(p.strings.size()), p.argv.data(), &p.o);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

TEST(Options, Defaults) {
    parsed p = parse({});
    ASSERT_EQ(p.result, 0);
    EXPECT_STREQ(p.o.rom_path, "roms");
    EXPECT_STREQ(p.o.bios_path, "roms");
    EXPECT_STREQ(p.o.bios_file, "sysprog-a.bin");
    EXPECT_EQ(p.o.scale, 3);
    EXPECT_EQ(p.o.frames, -1);
    EXPECT_EQ(p.o.record_path, nullptr);
    EXPECT_EQ(p.o.input_path, nullptr);
    EXPECT_EQ(p.o.wav_path, nullptr);
    EXPECT_EQ(p.o.dump_misses_path, nullptr);
    // The OR is 0 only if every one of these flags is 0.
    EXPECT_EQ(p.o.headless | p.o.interp | p.o.verify | p.o.mute | p.o.fullscreen, 0);
    EXPECT_EQ(p.o.screenshot_count, 0);
    EXPECT_EQ(p.err, "");
}

TEST(Options, EveryOptionSetsItsField) {
    // Two values here are deliberately not clean numbers: "2x" gives scale 2 because reading stops
    // at the first non-digit, and "x:b.png" gives frame 0 because no digits come before the colon.
    parsed p = parse({"--rom-path",
                      "r",
                      "--bios-path",
                      "b",
                      "--bios",
                      "x.bin",
                      "--headless",
                      "--record",
                      "o.mp4",
                      "--frames",
                      "12",
                      "--input",
                      "s.txt",
                      "--interp",
                      "--verify",
                      "--dump-misses",
                      "m.txt",
                      "--scale",
                      "2x",
                      "--fullscreen",
                      "--wav",
                      "a.wav",
                      "--mute",
                      "--screenshot",
                      "100:C:\\shots\\a.png",
                      "--screenshot",
                      "x:b.png"});
    ASSERT_EQ(p.result, 0);
    const runtime_options& o = p.o;
    EXPECT_STREQ(o.rom_path, "r");
    EXPECT_STREQ(o.bios_path, "b");
    EXPECT_STREQ(o.bios_file, "x.bin");
    EXPECT_STREQ(o.record_path, "o.mp4");
    EXPECT_STREQ(o.input_path, "s.txt");
    EXPECT_STREQ(o.dump_misses_path, "m.txt");
    EXPECT_STREQ(o.wav_path, "a.wav");
    EXPECT_EQ(o.frames, 12);
    EXPECT_EQ(o.scale, 2);
    // Each flag counts 1, so a sum of 5 means that all five switches were seen.
    EXPECT_EQ(o.headless + o.interp + o.verify + o.fullscreen + o.mute, 5);
    ASSERT_EQ(o.screenshot_count, 2);
    EXPECT_EQ(o.screenshots[0].frame, 100);
    EXPECT_STREQ(o.screenshots[0].file, "C:\\shots\\a.png");   // the drive letter keeps its colon
    EXPECT_EQ(o.screenshots[1].frame, 0);
    EXPECT_STREQ(o.screenshots[1].file, "b.png");
    // The strings are the argument strings themselves.
    EXPECT_EQ(o.rom_path, p.argv[2]);
}

TEST(Options, ValuesAndOverrides) {
    struct {
        std::vector<std::string> args;
        // -1 is the default, expected where the row has no --frames.
        int frames;
        const char* rom_path;
        // Without --bios-path this follows the final ROM path, so two --rom-path options give "b"
        // for both. An explicit --bios-path holds even if --rom-path comes after it.
        const char* bios_path;
        int headless;
        // Null where the row gives no --record.
        const char* record;
    } cases[] = {
        {{"--frames", "0"}, 0, "roms", "roms", 0, nullptr},
        {{"--frames", "-5"}, -5, "roms", "roms", 0, nullptr},
        {{"--frames", "abc"}, 0, "roms", "roms", 0, nullptr},
        {{"--frames", "  +7x"}, 7, "roms", "roms", 0, nullptr},
        // Past the range of an int a count stands at its end instead of wrapping round.
        {{"--frames", "4294967296"}, INT_MAX, "roms", "roms", 0, nullptr},
        {{"--frames", "2147483648"}, INT_MAX, "roms", "roms", 0, nullptr},
        {{"--frames", "-4294967295"}, INT_MIN, "roms", "roms", 0, nullptr},
        {{"--rom-path", "a", "--rom-path", "b"}, -1, "b", "b", 0, nullptr},
        {{"--bios-path", "x", "--rom-path", "a", "--bios-path", "y"}, -1, "a", "y", 0, nullptr},
        {{"--bios-path", "x", "--rom-path", "a"}, -1, "a", "x", 0, nullptr},
        // A value is the next argument, whatever it looks like.
        {{"--record", "--headless"}, -1, "roms", "roms", 0, "--headless"},
        {{"--record", "--help"}, -1, "roms", "roms", 0, "--help"},
    };
    for (auto& c : cases) {
        parsed p = parse(c.args);
        // Every row needs at least two arguments, because the trace reads args[1].
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        ASSERT_EQ(p.result, 0);
        EXPECT_EQ(p.o.frames, c.frames);
        EXPECT_STREQ(p.o.rom_path, c.rom_path);
        EXPECT_STREQ(p.o.bios_path, c.bios_path);
        EXPECT_EQ(p.o.headless, c.headless);
        if (c.record) {
            EXPECT_STREQ(p.o.record_path, c.record);
        } else {
            EXPECT_EQ(p.o.record_path, nullptr);
        }
    }
}

// The name in the first line matches the one parse() puts in argv[0].
static const char usage_first_lines[] = "usage: halvorn [options]\n"
                                        "  --rom-path DIR        game ROM files (default: roms)\n";

TEST(Options, NumbersPastAnIntStandAtItsEnd) {
    // 4294967298 is 2^32 + 2 and 4294967296 is 2^32, so cutting them to 32 bits would give 2 and
    // 0, both believable values. The clamp to INT_MAX keeps them recognisable as out of range.
    parsed p = parse({"--scale", "4294967298", "--screenshot", "4294967296:a.png"});
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.o.scale, INT_MAX);                  // not 2: the window is refused as too large
    EXPECT_EQ(p.o.screenshots[0].frame, INT_MAX);   // not frame 0
}

// The rows cover a stray word, a lone dash, wrong letter case, a value joined with "=", a missing
// value at the end of the line, and a screenshot without its colon.
TEST(Options, ErrorsPrintTheUsage) {
    // clang-format off
    std::vector<std::vector<std::string>> cases = {
        {"stray"},          {"-"},          {"--Headless"},       {"--rom-path=roms"},
        {"--rom-path"},     {"--frames"},   {"--screenshot", "100"}, {"--headless", "--scale"},
        {"-H"},
    };
    // clang-format on
    for (auto& c : cases) {
        SCOPED_TRACE(c[0]);
        parsed p = parse(c);
        EXPECT_EQ(p.result, -1);
        // rfind with position 0 can match only at the very start, so this is a prefix test:
        // nothing may be printed ahead of the usage.
        EXPECT_EQ(p.err.rfind(usage_first_lines, 0), 0u) << p.err;
    }
}

TEST(Options, SixtyFourScreenshotsAndNoMore) {
    std::vector<std::string> args;
    for (int i = 0; i < 64; i++) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(i) + ":s.png");
    }
    parsed p = parse(args);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.o.screenshot_count, 64);
    EXPECT_EQ(p.o.screenshots[63].frame, 63);
    // The 65th screenshot makes the whole command line fail; it is not silently dropped.
    args.push_back("--screenshot");
    args.push_back("64:s.png");
    EXPECT_EQ(parse(args).result, -1);
}

// Compares the full text, so any change to an option's help line or its column spacing has to be
// repeated here.
TEST(Options, UsageTextIsExact) {
    testing::internal::CaptureStderr();
    print_usage("prog");
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, "usage: prog [options]\n"
                    "  --rom-path DIR        game ROM files (default: roms)\n"
                    "  --bios-path DIR       system ROM files (default: the ROM path)\n"
                    "  --bios FILE           system ROM (default: sysprog-a.bin, KZQ Asia/Europe)\n"
                    "  --headless            no window; run as fast as possible\n"
                    "  --record FILE.mp4     pipe frames to ffmpeg\n"
                    "  --frames N            stop after N frames\n"
                    "  --screenshot N:FILE   save frame N as PNG (repeatable)\n"
                    "  --input FILE          scripted input (see docs/running.md)\n"
                    "  --interp              run everything in the interpreter\n"
                    "  --verify              re-run every recompiled block in the interpreter and "
                    "compare\n"
                    "  --dump-misses FILE    write interpreted entry points for the recompiler\n"
                    "  --scale N             window scale (default 3)\n"
                    "  --fullscreen          fullscreen, 4:3 letterboxed\n"
                    "  --wav FILE            write the audio to a WAV file\n"
                    "  --mute                no sound from the window\n");
}

TEST(OptionsDeathTest, HelpExitsWithZeroOnceEarlierArgumentsPass) {
    // Works without parse() because the death test reads the child's stderr itself. This argv has
    // no closing null, so parsing must rely on argc alone.
    auto parse_plain = [](std::vector<const char*> argv) {
        runtime_options o;
        parse_options(int(argv.size()), const_cast<char**>(argv.data()), &o);
    };
    // EXPECT_EXIT runs the statement in a child process, so the exit ends only that child. The
    // "stray" after -h would be an error, but the exit comes before it is reached.
    EXPECT_EXIT(parse_plain({"halvorn", "--headless", "-h", "stray"}), testing::ExitedWithCode(0),
                "usage: halvorn");
    EXPECT_EXIT(parse_plain({"halvorn", "--help"}), testing::ExitedWithCode(0), "usage: halvorn");
    // This runs in the test process itself: if --help were acted on here, the whole test program
    // would end.
    parsed p = parse({"stray", "--help"});   // the error comes first
    EXPECT_EQ(p.result, -1);
}

// Discovery, run in a scratch folder with the environment set per case.
class RomDir : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        ASSERT_FALSE(dir.empty());
        // getcwd returns the buffer it was given on success and null on failure, so comparing with
        // old_cwd checks the call.
        ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
        // The relative candidate "roms" is looked up from the working directory, so each test has
        // to start inside its own empty folder.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Values from the developer's own environment would otherwise add candidates and change
        // the answers.
        unsetenv("SWC12_ROM_DIR");
        unsetenv("LOCALAPPDATA");
    }
    // The working directory and the environment belong to the whole process, so tests that run
    // later would inherit them.
    void TearDown() override {
        EXPECT_EQ(chdir(old_cwd), 0);
        unsetenv("SWC12_ROM_DIR");
        unsetenv("LOCALAPPDATA");
    }
    // Creates the folder with the one file the probe looks for; a single byte is enough content. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void make_rom_dir(const std::string& path) {
        ASSERT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
        write_file(path + "/swc12-prog1.bin", "x");
    }
    // find_rom_dir's answer for a command line, "" for none.
    std::string find(std::vector<std::string> args = {}) {
        std::vector<std::string> strings = {"halvorn"};
        for (auto& a : args) strings.push_back(a);
        std::vector<char*> argv;
        for (auto& s : strings) argv.push_back(s.data());
        // If find_rom_dir reported success without writing a path, the test would see "unchanged"
        // and fail.
        char out[4096] = "unchanged";
        int found = find_rom_dir(int(argv.size()), argv.data(), out, sizeof out);
        return found ? std::string(out) : std::string();
    }
    std::string dir;
    char old_cwd[4096];
};

// Candidates are added from the weakest to the strongest while the earlier ones stay in place, so
// each new answer proves precedence: LOCALAPPDATA, then "roms" in the working directory, then
// SWC12_ROM_DIR.
TEST_F(RomDir, CandidatesInOrder) {
    EXPECT_EQ(find(), "");
    make_rom_dir(dir + "/appdata/SWC12/roms");
    setenv("LOCALAPPDATA", (dir + "/appdata").c_str(), 1);
    EXPECT_EQ(find(), dir + "/appdata/SWC12/roms");
    make_rom_dir("roms");
    EXPECT_EQ(find(), "roms");
    make_rom_dir(dir + "/env");
    setenv("SWC12_ROM_DIR", (dir + "/env").c_str(), 1);
    EXPECT_EQ(find(), dir + "/env");
    // A variable that names no ROM directory, or is empty, is passed over.
    setenv("SWC12_ROM_DIR", (dir + "/nothing").c_str(), 1);
    EXPECT_EQ(find(), "roms");
    setenv("SWC12_ROM_DIR", "", 1);
    EXPECT_EQ(find(), "roms");
    setenv("LOCALAPPDATA", "", 1);
    // With "roms" gone and both variables empty, no candidate is left, although the appdata and
    // env folders still exist on disk.
    ASSERT_EQ(system("rm -r roms"), 0);
    EXPECT_EQ(find(), "");
}

// The argument counts wherever it stands: without a value, as the value of --record, or naming a
// folder that does not exist. A valid "roms" is present throughout, so an empty answer comes from
// the argument.
TEST_F(RomDir, AnyRomPathArgumentTurnsDiscoveryOff) {
    make_rom_dir("roms");
    EXPECT_EQ(find({"--headless"}), "roms");
    EXPECT_EQ(find({"--rom-path"}), "");
    EXPECT_EQ(find({"--record", "--rom-path"}), "");
    EXPECT_EQ(find({"--rom-path", "elsewhere"}), "");
}

TEST_F(RomDir, ProbeNeedsTheFirstProgramRom) {
    ASSERT_EQ(system("mkdir other"), 0);
    // Only the second program ROM is present, which is not enough for the probe.
    write_file("other/swc12-prog2.bin", "x");
    EXPECT_EQ(probe_rom_dir("other"), 0);
    EXPECT_EQ(probe_rom_dir(""), 0);
    EXPECT_EQ(probe_rom_dir(nullptr), 0);
    // A FIFO or a folder of that name is no ROM (and the probe does not wait on the FIFO).
    ASSERT_EQ(system("mkdir fifo folder folder/swc12-prog1.bin && mkfifo fifo/swc12-prog1.bin"), 0);
    EXPECT_EQ(probe_rom_dir("fifo"), 0);
    EXPECT_EQ(probe_rom_dir("folder"), 0);
    // Adds the first program ROM to the folder refused above, so that file alone turns the answer
    // from 0 to 1.
    make_rom_dir("other");
    EXPECT_EQ(probe_rom_dir("other"), 1);
}
