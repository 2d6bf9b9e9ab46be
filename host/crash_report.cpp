// The crash report's lines; the platform layer supplies the fault, the walk and the symbols.
#include "host/crash_report.h"

#include <cstdio>

// Registers crash_report as the fault handler; once called, it prints the fault's code and
// address, then one line per walked stack frame, at most 32.
void install_crash_report() { os_install_fault_handler(crash_report); }

void crash_report(const os_fault* fault) {
    os_debug_info* info = os_debug_open();
    fprintf(stderr, "\n*** crash: exception %08lX at %p\n", (unsigned long)fault->code,
            fault->address);
    os_stack_frame frames[crash_report_max_frames];
    int n = os_stack_walk(info, fault, frames, crash_report_max_frames);
    for (int i = 0; i < n; i++) {
        char name[256] = "?";
        char file[1024];
        uint64_t displacement = 0;
        unsigned long line = 0;
        // Whatever a failed lookup left in name and displacement is reset, so a frame without a
        // source line prints as ?+0x0.
        if (!os_symbol_from_address(info, frames[i], name, sizeof name, &displacement)) {
            name[0] = '?';
            name[1] = '\0';
            displacement = 0;
        }
        // file is uninitialised until this succeeds, so the other branch leaves it out.
        if (os_line_from_address(info, frames[i], file, sizeof file, &line))
            fprintf(stderr, "  %s  %s:%lu\n", name, file, line);
        else fprintf(stderr, "  %s+0x%llx\n", name, (unsigned long long)displacement);
    }
    fflush(stderr);
}
