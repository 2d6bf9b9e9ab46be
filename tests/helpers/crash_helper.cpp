// Crashes on purpose, with the crash report installed, in the way its argument names:
//   access   an invalid write          deep   an invalid write 40 calls down
//   divide   an integer divide by 0    illegal  an undefined instruction
//   nosymbol an undefined instruction in code that no module or symbol covers
#include <cstdio>
#include <cstring>
#include <sys/mman.h>

#include "host/crash_report.h"

// Kept out of the sanitizers' reach: the faults themselves are the point.
#define NO_CHECKS __attribute__((noinline, no_sanitize("address", "undefined")))

volatile int* volatile bad_pointer = reinterpret_cast<int*>(16);
volatile int zero = 0;

NO_CHECKS void crash_invalid_write() { *bad_pointer = 1; }

NO_CHECKS int crash_divide() { return 100 / zero; }

NO_CHECKS void crash_illegal() { __builtin_trap(); }

NO_CHECKS int crash_deep(int depth);
// Called through a pointer the compiler cannot see through, so every level keeps its frame.
int (*volatile deep_next)(int) = crash_deep;

NO_CHECKS int crash_deep(int depth) {
    volatile int here = depth;
    if (depth == 0) {
        crash_invalid_write();
        return 0;
    }
    return deep_next(depth - 1) + here;
}

NO_CHECKS void crash_without_symbols() {
    void* page =
        mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    static const unsigned char ud2[] = {0x0F, 0x0B};
    memcpy(page, ud2, sizeof ud2);
    reinterpret_cast<void (*)()>(page)();
}

int main(int argc, char** argv) {
    install_crash_report();
    const char* mode = argc > 1 ? argv[1] : "access";
    if (!strcmp(mode, "access")) crash_invalid_write();
    if (!strcmp(mode, "deep")) return crash_deep(40);
    if (!strcmp(mode, "divide")) return crash_divide();
    if (!strcmp(mode, "illegal")) crash_illegal();
    if (!strcmp(mode, "nosymbol")) crash_without_symbols();
    fprintf(stderr, "unknown mode %s\n", mode);
    return 3;
}
