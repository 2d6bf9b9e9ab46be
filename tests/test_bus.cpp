// The memory map, the slow paths, the bank register and access recording.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "tests/machine_fixture.h"
#include "video/video.h"

TEST(MemoryMap, ReadsByRegion) {
    test_machine m;
    struct {
        uint32_t address;
        int expect;
        const char* shows;
    } cases[] = {
        {0x000000, 'S', "page 0 starts with the system ROM's vectors"},
        {0x00007F, 0x3F, "the last vector byte is the system ROM's"},
        {0x000080, 0x00, "past the vectors page 0 is the game's"},
        {0x010000, 'P', "program ROM page 1"},
        {0xC00000, 'S', "system ROM"},
        {0xC10000, 'T', "system ROM's second 64 KB"},
        {0xC20000, 'S', "system ROM mirrored"},
        {0xCF0000, 'T', "last mirror"},
        {0x800000, 0xFF, "open bus"},
        {0xE00000, 0xFF, "open bus"},
        {0xFFFFFF, 0xFF, "open bus"},
    };
    for (auto& c : cases) EXPECT_EQ(mem_read8(c.address), c.expect) << c.shows;
    EXPECT_EQ(program_page_at(0x0F0000), 15);
    EXPECT_EQ(mem_read16(0x800000), 0xFFFF);
    EXPECT_EQ(mem_read16(0xE00000), 0xFFFF);
}

TEST(MemoryMap, WorkRamMirrorsAndRomIsReadOnly) {
    test_machine m;
    mem_write8(0x100010, 0x5A);
    for (uint32_t base = 0x100000; base < 0x200000; base += 0x10000)
        EXPECT_EQ(mem_read8(base + 0x10), 0x5A) << std::hex << base;
    mem_write16(0x1F0020, 0xBEEF);
    EXPECT_EQ(mem_read16(0x100020), 0xBEEF);

    for (uint32_t a : {0x000000u, 0x010000u, 0xC00000u, 0x200000u, 0x800000u}) {
        uint8_t before = mem_read8(a);
        mem_write8(a, uint8_t(before ^ 0xFF));
        mem_write16(a, 0x1234);
        EXPECT_EQ(mem_read8(a), before) << std::hex << a;
    }
}

TEST(MemoryMap, OddWordsAndLongsAcrossPages) {
    test_machine m;
    mem_write16(0x100101, 0xA1B2);   // forced to $100100
    EXPECT_EQ(mem_read8(0x100100), 0xA1);
    EXPECT_EQ(mem_read8(0x100101), 0xB2);
    EXPECT_EQ(mem_read16(0x100101), 0xA1B2);

    work_ram[0] = 0x11;
    work_ram[1] = 0x22;
    uint32_t v = mem_read32(0x0FFFFE);   // high word from ROM page 15, low word from work RAM
    EXPECT_EQ(v >> 16, uint32_t(mem_read16(0x0FFFFE)));
    EXPECT_EQ(v & 0xFFFF, 0x1122u);
    EXPECT_EQ(mem_read32(0xFFFFFE) & 0xFFFF, uint32_t(mem_read16(0)));   // wraps to $000000

    mem_write32(0x10FFFE, 0xCAFEF00D);
    EXPECT_EQ(mem_read16(0x10FFFE), 0xCAFE);
    EXPECT_EQ(mem_read16(0x110000), 0xF00D);   // the mirror's next page is the same work RAM
    EXPECT_EQ(mem_read16(0x100000), 0xF00D);
}

TEST(MemoryMap, VectorsLatchAndBackupRam) {
    test_machine m;
    bus_select_vectors(0);
    EXPECT_EQ(mem_read8(0), 'P');
    bus_select_vectors(1);
    EXPECT_EQ(mem_read8(0), 'S');

    mem_write8(0xD00000, 0x77);   // locked after init
    EXPECT_EQ(mem_read8(0xD00000), backup_ram[0]);
    bus_lock_backup_ram(0);
    mem_write8(0xD00000, 0x77);
    EXPECT_EQ(mem_read8(0xDF0000), 0x77);   // mirrored through $DFxxxx
    bus_lock_backup_ram(1);
    mem_write8(0xD00000, 0x11);
    EXPECT_EQ(mem_read8(0xD00000), 0x77);   // reads work while locked

    mem_write8(0x100000, 0x42);
    bus_lock_backup_ram(0);
    bus_select_vectors(0);
    bus_reset();   // a watchdog reset keeps RAM, locks backup RAM
    EXPECT_EQ(mem_read8(0x100000), 0x42);
    EXPECT_EQ(mem_read8(0xD00000), 0x77);
    EXPECT_EQ(mem_read8(0), 'S');
    mem_write8(0xD00000, 0x11);
    EXPECT_EQ(mem_read8(0xD00000), 0x77);
}

TEST(MemoryMap, NoBackupRamReadsOpenBus) {
    test_machine m;
    machine_config c{m.program.data(), m.program.size(), m.system.data(), 0, 0, m.system.size()};
    bus_init(&c);
    bus_lock_backup_ram(0);
    mem_write8(0xD00000, 0x12);
    EXPECT_EQ(mem_read8(0xD00000), 0xFF);
    EXPECT_EQ(mem_read16(0xD00000), 0xFFFF);
}

TEST(MemoryMap, SmallProgramRomRepeats) {
    test_machine m(0x40000);   // 256 KB: four pages
    EXPECT_EQ(program_page_at(0x040000), 0);
    EXPECT_EQ(program_page_at(0x0F0000), 3);
    EXPECT_EQ(program_page_at(0x200000), 0);   // the window mirrors the whole image
    EXPECT_EQ(program_page_at(0x2F0000), 3);
    bank_register_write(0x2FFFFF, 1);   // no banks: ignored
    EXPECT_EQ(cpu.bank_offset, 0u);
    EXPECT_EQ(program_page_at(0x200000), 0);
}

// Images that break the page rules are served padded with erased bytes, never past their end.
TEST(MemoryMap, ShortImagesArePadded) {
    struct {
        uint64_t program_size, system_size;
    } cases[] = {
        {0x18000, 0x20000},             // a program ROM of one and a half pages
        {0x500000, 0x100},              // a system ROM of 256 bytes
        {0x100000 + 0x8000, 0x20000},   // banks that end mid-page
    };
    for (auto& c : cases) {
        test_machine m(c.program_size, c.system_size);
        for (uint32_t a = 0; a < 0x1000000; a += 0x7FFF) mem_read16(a);   // in bounds under ASan
        bank_register_write(0x2FFFFF, 7);
        for (uint32_t a = 0x200000; a < 0x300000; a += 0x3FFF) mem_read16(a);
        EXPECT_EQ(mem_read8(0xC0FFFF), c.system_size > 0xFFFF ? m.system[0xFFFF] : 0xFF);
        if (c.program_size == 0x18000) {
            EXPECT_EQ(mem_read8(0x017FFF), 0x00);   // last real byte
            EXPECT_EQ(mem_read8(0x018000), 0xFF);   // padding
        }
    }
}

TEST(SlowPaths, BankRegister) {
    test_machine m;
    struct {
        uint32_t address;
        uint32_t value;
        int page_at_200000;
        uint32_t offset;
    } cases[] = {
        {0x2FFFFF, 3, 16 + 48, 0x300000},   // bank 3 is the image's fifth megabyte
        {0x2FFFEF, 1, 16 + 48, 0x300000},   // outside the default range: ignored
        {0x2FFFF0, 5, 16 + 16, 0x500000},   // 5 shows bank 1 again, the offset keeps 5
        {0x2FFFF8, 0xF8, 16, 0x000000},     // only bits 2-0 count
    };
    for (auto& c : cases) {
        mem_write8(c.address, uint8_t(c.value));
        EXPECT_EQ(program_page_at(0x200000), c.page_at_200000) << std::hex << c.address;
        EXPECT_EQ(cpu.bank_offset, c.offset);
    }
    mem_write16(0x2FFFF0, 0x0102);   // a word write: bits 2-0 of its low byte
    EXPECT_EQ(cpu.bank_offset, 0x200000u);
    EXPECT_EQ(program_page_at(0x2F0000), 16 + 32 + 15);
    bus_reset();
    EXPECT_EQ(program_page_at(0x200000), 16);
}

TEST(SlowPaths, ConfiguredBankRegister) {
    test_machine m(0x500000, 0x20000, 0x2A0000);
    mem_write8(0x2FFFFF, 1);
    EXPECT_EQ(cpu.bank_offset, 0u);
    mem_write8(0x2A0001, 2);
    EXPECT_EQ(cpu.bank_offset, 0x200000u);
    mem_write8(0x2A0002, 1);
    EXPECT_EQ(cpu.bank_offset, 0x200000u);
}

// The video registers are words: a byte read takes its half of the register word, a byte
// write stores the byte in both halves. Register 2 ($3C0004) is the VRAM modulo, which reads
// back as written.
TEST(SlowPaths, VideoRegisterBytes) {
    test_machine m;
    video_reset();
    mem_write8(0x3C0005, 0x12);
    EXPECT_EQ(mem_read16(0x3C0004), 0x1212);
    mem_write8(0x3C0004, 0x34);
    EXPECT_EQ(mem_read16(0x3C0004), 0x3434);
    mem_write16(0x3C0004, 0xA1B2);
    EXPECT_EQ(mem_read8(0x3C0004), 0xA1);
    EXPECT_EQ(mem_read8(0x3C0005), 0xB2);
    video_reset();
}

TEST(Recording, LogsReadsAfterAndWritesBefore) {
    test_machine m;
    work_ram[0x40] = 0x12;
    work_ram[0x41] = 0x34;
    bus_record_begin();
    for (int i = 0; i < page_count; i++) ASSERT_EQ(cpu.read_pages[i], nullptr);
    EXPECT_EQ(mem_read16(0x100040), 0x1234);
    mem_write8(0x100042, 0x56);
    EXPECT_EQ(mem_read8(0x800001), 0xFF);
    mem_write8(0x2FFFFF, 2);                   // a bank switch while recording
    EXPECT_EQ(mem_read8(0x200001), 16 + 32);   // served from the switched saved table
    const bus_access* log;
    uint64_t n = bus_record_end(&log);
    // clang-format off
    struct { uint8_t kind, size; uint32_t address, value; } expect[] = {
        {access_read, 2, 0x100040, 0x1234},
        {access_write, 1, 0x100042, 0x56},
        {access_read, 1, 0x800001, 0xFF},
        {access_write, 1, 0x2FFFFF, 2},
        {access_read, 1, 0x200001, 16 + 32},
    };
    // clang-format on
    ASSERT_EQ(n, std::size(expect));
    for (size_t i = 0; i < n; i++) {
        EXPECT_EQ(log[i].kind, expect[i].kind) << i;
        EXPECT_EQ(log[i].size, expect[i].size) << i;
        EXPECT_EQ(log[i].address, expect[i].address) << i;
        EXPECT_EQ(log[i].value, expect[i].value) << i;
    }
    EXPECT_EQ(work_ram[0x42], 0x56);
    EXPECT_EQ(program_page_at(0x200000), 16 + 32);   // still in force afterwards
    EXPECT_EQ(cpu.bank_offset, 0x200000u);
}

TEST(Recording, LatchesChangeTheSavedTablesAndTheLogGrows) {
    test_machine m;
    bus_record_begin();
    bus_select_vectors(0);
    bus_lock_backup_ram(0);
    EXPECT_EQ(cpu.read_pages[0], nullptr);
    EXPECT_EQ(cpu.write_pages[0xD0], nullptr);
    for (int i = 0; i < 4097; i++) mem_read8(0x100000);
    EXPECT_EQ(bus_access_log_capacity(), 8192u);
    const bus_access* log;
    EXPECT_EQ(bus_record_end(&log), 4097u);
    EXPECT_EQ(mem_read8(0), 'P');
    mem_write8(0xD00005, 9);
    EXPECT_EQ(mem_read8(0xD00005), 9);

    bus_record_begin();   // a new recording reuses the log from the start
    mem_read8(0x100000);
    EXPECT_EQ(bus_record_end(&log), 1u);
}

TEST(Recording, PeekHasNoSideEffects) {
    test_machine m;
    bus_record_begin();
    EXPECT_EQ(bus_peek16(0x000401), mem_read16(0x000400));   // the read is logged, the peek not
    EXPECT_EQ(bus_peek16(0x300000), 0xFFFF);
    EXPECT_EQ(bus_peek16(0x3C0000), 0xFFFF);
    const bus_access* log;
    EXPECT_EQ(bus_record_end(&log), 1u);   // only the mem_read16 above was logged
    EXPECT_EQ(bus_peek16(0x2FFFF0), mem_read16(0x2FFFF0));
}

// An access log that cannot grow ends the run with a message instead of storing past its end.
// The child gets an address-space limit a little above what it uses, then records until the
// log's next doubling no longer fits. (The address sanitizer reports a failed allocation
// itself, so that build skips this.)
TEST(RecordingDeathTest, LogThatCannotGrowEndsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer stops failed allocations itself";
#else
    test_machine m;
    auto record_under_a_limit = [] {
        long pages = 0;
        if (FILE* f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%ld", &pages) != 1) pages = 0;
            fclose(f);
        }
        rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        bus_record_begin();
        for (uint64_t i = 0; i < (uint64_t(1) << 30); i++) mem_read8(0x100000);
        _exit(2);
    };
    EXPECT_EXIT(record_under_a_limit(), testing::ExitedWithCode(1),
                "^error: out of memory for the verification access log\n$");
#endif
}
