// ROM loading: whole files, the program image by its layout, the interleaved sprite image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "host/game_descriptor.h"
#include "host/rom_loader.h"
#include "tests/host_test_support.h"

// A small game: a 16-byte program image from two files, a 16-byte sprite image from two pairs.
static game_descriptor small_game() {
    game_descriptor g = {};
    g.program_rom_size = 16;
    g.program_layout[0] = {"p1.bin", 0, 0, 4, 1};
    g.program_layout[1] = {"p2.bin", 2, 8, 5, 1};   // odd length: the last byte stays
    g.sprite_rom_size = 16;
    g.sprite_files[0] = "s1.bin";
    g.sprite_files[1] = "s2.bin";
    g.sprite_files[2] = "s3.bin";
    g.sprite_files[3] = "s4.bin";
    return g;
}

class Roms : public testing::Test {
protected:
    void SetUp() override { dir = scratch_dir(); }
    void put(const char* name, const std::string& data) { write_file(dir + "/" + name, data); }
    std::string dir;
};

TEST_F(Roms, ReadRomFileReadsWholeFilesAndReportsMissingOnes) {
    put("a.bin", std::string("\x01\x02\x03", 3));
    put("empty.bin", "");
    uint64_t size = 99;
    uint8_t* a = read_rom_file(dir.c_str(), "a.bin", &size);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(a[2], 3);
    free(a);
    uint8_t* e = read_rom_file(dir.c_str(), "empty.bin", &size);   // empty counts as loaded
    EXPECT_NE(e, nullptr);
    EXPECT_EQ(size, 0u);
    free(e);
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_rom_file(dir.c_str(), "none.bin", &size), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot open " + dir + "/none.bin\n");
}

// Only regular files are read: a FIFO would hold the start for ever, a device or a folder
// has no size that means anything. Each is named with what it is.
TEST_F(Roms, ReadRomFileRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo((dir + "/fifo.bin").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.bin").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/folder.bin").c_str(), 0755), 0);
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"fifo.bin", "a FIFO"},
        {"zero.bin", "a character device"},
        {"folder.bin", "a directory"},
    };
    for (auto& c : cases) {
        uint64_t size = 99;
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_rom_file(dir.c_str(), c.name, &size), nullptr) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "error: " + dir + "/" + c.name + " is not a regular file (" + c.kind + ")\n");
        EXPECT_EQ(size, 99u);
    }
}

TEST_F(Roms, ProgramImageFollowsTheLayout) {
    game_descriptor g = small_game();
    put("p1.bin", "ABCDEFGH");   // longer than its span: only ABCD used
    put("p2.bin", "..vwxyz");    // exactly src_offset + length bytes
    uint8_t* image = load_program_rom(dir.c_str(), &g);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image), 16),
              std::string("BADC\0\0\0\0wvyxz\0\0\0", 16));
    free(image);
}

TEST_F(Roms, ProgramImageRefusesShortFiles) {
    game_descriptor g = small_game();
    put("p1.bin", "ABCD");
    put("p2.bin", "..vwxy");   // one byte short of its span
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_program_rom(dir.c_str(), &g), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: p2.bin is smaller than the layout expects\n");
    // A span that leaves the image is refused the same way.
    put("p2.bin", "..vwxyz");
    g.program_layout[1].dst_offset = 12;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_program_rom(dir.c_str(), &g), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: p2.bin is smaller than the layout expects\n");
}

TEST_F(Roms, SpritePairsInterleave) {
    game_descriptor g = small_game();
    put("s1.bin", "aceg");
    put("s2.bin", "bdfh");
    put("s3.bin", "12");
    put("s4.bin", "xy");
    uint8_t* image = load_sprite_roms(dir.c_str(), &g);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image), 16),
              std::string("abcdefgh1x2y\0\0\0\0", 16));   // the rest stays zero
    free(image);
}

TEST_F(Roms, SpritePairFailures) {
    struct {
        const char* s1;   // nullptr: file missing
        const char* s2;
        const char* messages;     // files named by "cannot open", in order
        const char* size_fault;   // the line that names a pair of the wrong sizes
    } cases[] = {
        {nullptr, "bdfh", "s1.bin ", ""},
        {nullptr, nullptr, "s1.bin s2.bin ", ""},
        {"ace", "bdfh", "", "error: s1.bin and s2.bin differ in size (3 and 4 bytes)\n"},
        // more than the image holds with the next pair
        {"acegikmo", "bdfhjlnp", "",
         "error: s3.bin and s4.bin (1 bytes each) do not fit in the sprite ROM image: "
         "2 bytes from offset 16, 16 in all\n"},
    };
    for (auto& c : cases) {
        game_descriptor g = small_game();
        std::string d = scratch_dir();
        if (c.s1) write_file(d + "/s1.bin", c.s1);
        if (c.s2) write_file(d + "/s2.bin", c.s2);
        write_file(d + "/s3.bin", "1");
        write_file(d + "/s4.bin", "2");
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_sprite_roms(d.c_str(), &g), nullptr);
        std::string expected;
        for (const char* name : {"s1.bin", "s2.bin"})
            if (std::string(c.messages).find(name) != std::string::npos)
                expected += "error: cannot open " + d + "/" + name + "\n";
        expected += c.size_fault;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << c.messages;
    }
}

TEST(RomBytes, SwapBytes16LeavesAnOddLastByte) {
    uint8_t data[5] = {1, 2, 3, 4, 5};
    swap_bytes16(data, 5);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 5), (std::vector<uint8_t>{2, 1, 4, 3, 5}));
}

TEST(GameDescriptor, ThisGamesValues) {
    const game_descriptor& g = swc12_descriptor;
    EXPECT_STREQ(g.short_name, "swc12");
    EXPECT_STREQ(g.title, "Steelwind Clash");
    EXPECT_EQ(g.program_rom_size, 0x500000u);
    EXPECT_EQ(g.sprite_rom_size, 0x2800000u);
    for (int i = 0; i < max_layout_rows && g.program_layout[i].file; i++)
        EXPECT_LE(g.program_layout[i].dst_offset + g.program_layout[i].length, g.program_rom_size);
    EXPECT_STREQ(g.program_layout[1].file, "swc12-prog2.bin");
    EXPECT_EQ(g.program_layout[1].dst_offset, 0x100000u);
    EXPECT_EQ(g.program_layout[1].length, 0x400000u);
    EXPECT_EQ(g.program_layout[2].file, nullptr);
    EXPECT_STREQ(g.sprite_files[5], "swc12-spr6.bin");
    EXPECT_EQ(g.sprite_files[6], nullptr);
    EXPECT_STREQ(g.sample_rom_files[2], "swc12-pcm3.bin");
    EXPECT_EQ(g.sample_rom_files[3], nullptr);
}

// Memory that cannot be had ends the run with an "error: " line and status 1. (The address
// sanitizer reports such a request itself, so that build skips this.)
TEST(RomBytesDeathTest, AllocationFailureEndsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer stops huge requests itself";
#else
    const size_t huge = SIZE_MAX / 2;
    EXPECT_EXIT(host_alloc(huge), testing::ExitedWithCode(1), "^error: out of memory");
    EXPECT_EXIT(host_calloc(huge), testing::ExitedWithCode(1), "^error: out of memory");
    EXPECT_EXIT(host_realloc(nullptr, huge), testing::ExitedWithCode(1), "^error: out of memory");
#endif
}
