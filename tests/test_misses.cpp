// Missed entry points, the profile table, the end-of-run report and the merge of the
// entry-point list file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cpu_state.h"
#include "core/exec.h"
#include "core/verify.h"
#include "platform/m68k/m68k.h"
#include "tests/host_test_support.h"

namespace {

class Misses : public ::testing::Test {
protected:
    void SetUp() override {
        exec_init(nullptr, 0, 0);
        unsetenv("JQ_PROFILE");
        verify_enabled = 0;
    }
    void TearDown() override {
        unsetenv("JQ_PROFILE");
        verify_enabled = 0;
    }
    static std::string report() {
        testing::internal::CaptureStderr();
        exec_report();
        return testing::internal::GetCapturedStderr();
    }
    static std::string disasm(uint32_t pc) {
        char text[128] = "";
        m68k_disassemble(text, pc, 1);
        return text;
    }
};

TEST_F(Misses, EachSlotIsListedOnceAsItsEvenAddress) {
    uint32_t seen[] = {0x001234, 0x001234, 0x001235, 0x100400, 0x1FFFFE,   0x300000,
                       0xC00400, 0xC20400, 0x2A0001, 0x0FFFFE, 0x01005000, 0x005000};
    for (uint32_t pc : seen) exec_record_miss(pc);
    std::vector<uint32_t> listed(miss_list, miss_list + miss_count);
    EXPECT_EQ(listed, (std::vector<uint32_t>{0x001234, 0xC00400, 0x2A0000, 0x0FFFFE, 0x005000}))
        << "work RAM and I/O have no slot; mirrors and odd PCs share one; the first seen is kept, "
           "as 24 bits";
}

TEST_F(Misses, FullListDropsButRemembers) {
    for (uint32_t i = 0; i < miss_list_size + 10; i++) exec_record_miss(i * 2);
    EXPECT_EQ(miss_count, uint64_t(miss_list_size));
    EXPECT_EQ(miss_list[miss_list_size - 1], (miss_list_size - 1) * 2);
}

TEST_F(Misses, ProfileHashAndProbing) {
    // Two PCs that hash to one slot: h = pc * -1615; a step of 4096 in pc keeps h & 0xFFF.
    uint32_t a = 0x001000, b = 0x002000;
    uint32_t slot_a = (a * 0xFFFFF9B1u) & 0xFFF;
    exec_profile_update(a, 5);
    exec_profile_update(b, 7);
    exec_profile_update(a, 3);
    EXPECT_EQ(profile_table[slot_a].pc, a);
    EXPECT_EQ(profile_table[slot_a].count, 8u) << "every fallback from one PC adds up";
    EXPECT_EQ(profile_table[(slot_a + 1) & 0xFFF].pc, b);
    EXPECT_EQ(profile_table[(slot_a + 1) & 0xFFF].count, 7u);

    // A fallback that ran nothing takes a free slot and leaves it free.
    uint32_t c = 0x003456, slot_c = (c * 0xFFFFF9B1u) & 0xFFF;
    exec_profile_update(c, 0);
    EXPECT_EQ(profile_table[slot_c].pc, c);
    uint32_t d = c + 0x1000;   // same slot
    exec_profile_update(d, 4);
    EXPECT_EQ(profile_table[slot_c].pc, d);
    EXPECT_EQ(profile_table[slot_c].count, 4u);

    // A full table drops a new PC.
    for (uint32_t i = 0; i < profile_table_size; i++) profile_table[i] = {0x900000 + i, 1};
    exec_profile_update(0x123456, 9);
    for (auto& s : profile_table) EXPECT_NE(s.pc, 0x123456u);
}

TEST_F(Misses, ReportLines) {
    total_native_blocks = 12;
    total_native_insns = 300;
    total_interp_insns = 100;
    exec_record_miss(0x001000);
    exec_record_miss(0x002000);
    EXPECT_EQ(report(),
              "[exec] native blocks 12, native instructions 300, interpreted instructions 100 "
              "(75.00% native), 2 uncovered entry points\n");

    exec_init(nullptr, 0, 1);
    verify_enabled = 1;
    verify_blocks_checked = 3;
    verify_mismatches = 1;
    EXPECT_EQ(report(), "[verify] 3 blocks checked, 1 mismatches\n"
                        "[exec] native blocks 0, native instructions 0, interpreted instructions 0 "
                        "(0.00% native), 0 uncovered entry points\n");
    verify_blocks_checked = verify_mismatches = 0;
}

TEST_F(Misses, ProfileRowsOnlyWithTheVariable) {
    std::string plain = report();
    exec_profile_update(0x000400, 10);
    exec_profile_update(0x000500, 30);
    exec_profile_update(0x000600, 10);
    EXPECT_EQ(report(), plain) << "JQ_PROFILE unset: no rows";

    setenv("JQ_PROFILE", "", 1);
    uint32_t s4 = (0x400u * 0xFFFFF9B1u) & 0xFFF, s6 = (0x600u * 0xFFFFF9B1u) & 0xFFF;
    uint32_t first_ten = s4 < s6 ? 0x400 : 0x600, second_ten = s4 < s6 ? 0x600 : 0x400;
    char row[3][200];
    uint32_t order[3] = {0x500, first_ten, second_ten};
    uint64_t counts[3] = {30, 10, 10};
    for (int i = 0; i < 3; i++)
        snprintf(row[i], sizeof row[i], "[profile] %10llu interpreted from $%06X  %s\n",
                 (unsigned long long)counts[i], order[i], disasm(order[i]).c_str());
    EXPECT_EQ(report(), std::string(row[0]) + row[1] + row[2] + plain)
        << "largest first, equal counts in table order";
    EXPECT_EQ(report(), plain) << "the rows empty the counts";
}

std::string temp_path(const char* tag) {
    return testing::TempDir() + "halvorn_misses_" + tag + "_" + std::to_string(getpid());
}

TEST_F(Misses, MergeIntoAnExistingList) {
    std::string path = temp_path("merge");
    {
        std::ofstream f(path);
        f << "00abc0\n"            // lower case, zero-padded
          << "ABC0\n"              // the same address again
          << "zz not a number\n"   // no digit: dropped
          << "\n"
          << "1000000\n"             // above 24 bits: kept with all its digits
          << "  0x1234 trailing\n"   // white space, prefix, stops at the first non-digit
          << "+10\n"
          << "-2\n"                                // negated modulo 2^32
          << "123456789\n"                         // does not fit in 32 bits
          << std::string(63, 'q') << "C00400\n";   // overlong: read in pieces
    }
    exec_record_miss(0x000ABC);   // listed as ABC, new
    exec_record_miss(0x00ABC0);   // already in the file
    exec_record_miss(0xC00400);   // already in the file (second piece of the long line)
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] 3 new entry points; " + path + " now lists 8\n");
    EXPECT_EQ(read_file(path),
              "000010\n000ABC\n001234\n00ABC0\nC00400\n1000000\nFFFFFFFE\nFFFFFFFF\n");

    // A second merge of the same run changes nothing but still reports the run's count.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(path.c_str()), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(path),
              "000010\n000ABC\n001234\n00ABC0\nC00400\n1000000\nFFFFFFFE\nFFFFFFFF\n");
    remove(path.c_str());
}

TEST_F(Misses, MergeGrowsPastItsFirstBuffer) {
    std::string path = temp_path("grow");
    {
        std::ofstream f(path);
        for (uint32_t i = 10000; i > 0; i--) f << std::hex << i * 2 << "\n";   // descending
    }
    exec_record_miss(0x000002);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[exec] 1 new entry points; " + path + " now lists 10000\n");
    std::string text = read_file(path);
    EXPECT_EQ(text.substr(0, 14), "000002\n000004\n");
    EXPECT_EQ(text.substr(text.size() - 7), "004E20\n");
    remove(path.c_str());
}

TEST_F(Misses, NoFileYetAndAFileThatCannotBeWritten) {
    std::string path = temp_path("new");
    remove(path.c_str());
    exec_record_miss(0x000400);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(path.c_str()), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(path), "000400\n");
    remove(path.c_str());

    std::string bad = testing::TempDir() + "no_such_folder_" + std::to_string(getpid()) + "/list";
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(bad.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: cannot write " + bad + ": No such file or directory\n");
}

// The merged list replaces the old one whole, with the old one's permissions; a list that
// cannot be read or replaced stays exactly as it was, and nothing is left beside it.
TEST_F(Misses, AListIsReplacedWholeOrNotAtAll) {
    auto merge = [](const std::string& path) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(dump_misses(path.c_str()), 0) << path;
        testing::internal::GetCapturedStderr();
    };
    std::string dir = scratch_dir();
    std::string list = dir + "/list";
    write_file(list, "000200\n");
    chmod(list.c_str(), 0640);
    exec_record_miss(0x000400);
    merge(list);
    EXPECT_EQ(read_file(list), "000200\n000400\n");
    struct stat st;
    ASSERT_EQ(stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A list reached through a symbolic link is replaced where the link points.
    std::string link = dir + "/link";
    ASSERT_EQ(symlink(list.c_str(), link.c_str()), 0);
    exec_record_miss(0x000600);
    merge(link);
    EXPECT_EQ(read_file(list), "000200\n000400\n000600\n");
    struct stat lst;
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    remove(link.c_str());

    // A list whose new file cannot be made beside it (its name, 250 characters, has no room
    // for the temporary suffix) and a list path that names a folder.
    std::string long_name = dir + "/" + std::string(250, 'n');
    write_file(long_name, "000200\n");
    std::string folder = dir + "/folder";
    mkdir(folder.c_str(), 0755);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {long_name, "error: cannot write " + long_name + ": File name too long\n"},
        {folder, "error: " + folder + " is not a regular file (a directory)\n"},
    };
    for (auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(dump_misses(c.path.c_str()), -1) << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    EXPECT_EQ(read_file(long_name), "000200\n");
    program_run ls = run_program({"/bin/ls", "-A", dir, folder});
    EXPECT_EQ(ls.output,
              dir + ":\nfolder\nlist\n" + std::string(250, 'n') + "\n\n" + folder + ":\n");
}

TEST(CompareU32, OrdersUnsignedValues) {
    uint32_t v[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++)
            EXPECT_EQ(compare_u32(&v[i], &v[j]), i < j ? -1 : i > j ? 1 : 0) << i << "," << j;
}

}   // namespace
