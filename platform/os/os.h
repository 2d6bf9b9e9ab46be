// The host operating system behind one thin layer: the executable's path, local time, a child
// process fed through a pipe. The rest of the program stays portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Full path of the running executable into buf (NUL-terminated); 0 on success, -1 on failure
// (also when it does not fit).
int os_executable_path(char* buf, size_t size);
// The directory that holds the running executable, without a trailing separator.
int os_executable_dir(char* buf, size_t size);

struct os_time {
    int year, month, day, weekday, hour, minute, second;   // month 1-12, weekday 0 = Sunday
};
// The host's local time now; 0 on success, -1 on failure.
int os_local_time(os_time* out);

// A child program fed through a pipe to its standard input. No command interpreter is
// involved: the arguments reach the program exactly as given.
struct os_process {
    long id;   // 0: none
};
// Starts argv[0], looked up on the search path, with argv (nullptr-terminated); returns the
// write end of its input as a binary stream and fills *child, or returns nullptr. From then on
// a write to a child that has gone away fails instead of ending this process.
FILE* os_spawn_writer(const char* const* argv, os_process* child);
// Closes the stream and waits for the child to finish; its exit status, or -1.
int os_close_writer(FILE* stream, os_process child);

// Fatal faults: an invalid memory access, a bus error, an illegal instruction, an arithmetic
// fault. The code is the fault's exception code as the crash report prints it (0xC0000005 for
// an invalid access).
struct os_fault {
    uint32_t code;
    const void* address;   // the faulting instruction
    const void* context;   // the faulting thread's registers
};
using os_fault_handler = void (*)(const os_fault* fault);
// handler runs on a stack of its own, so a fault that exhausted the stack is reported too; when
// it returns, the process ends as the fault would have ended it.
void os_install_fault_handler(os_fault_handler handler);

// The symbols of every module loaded in this process, for a crash report.
struct os_debug_info;
struct os_stack_frame {
    uintptr_t pc;
    int is_return_address;   // a caller's frame: pc is where its call returns to
};
os_debug_info* os_debug_open();
// The faulting thread's stack from the fault's registers, innermost frame first; the count.
int os_stack_walk(os_debug_info* info, const os_fault* fault, os_stack_frame* frames, int max);
// The name of the function that holds a frame's pc and the pc's distance from its start.
int os_symbol_from_address(os_debug_info* info, const os_stack_frame& frame, char* name,
                           size_t size, uint64_t* displacement);
// The source file and line of a frame's pc.
int os_line_from_address(os_debug_info* info, const os_stack_frame& frame, char* file,
                         size_t size, unsigned long* line);
