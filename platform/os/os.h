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
// The child's own process group keeps it out of the signals a terminal sends this program, so
// a stopped run can still close the pipe and let the child finish its work.
struct os_child_end {
    int status;   // the exit status, or -1 when it did not exit by itself
    int signal;   // the signal that ended it, or 0
};
// Closes the stream and waits for the child to finish. *stream_failed (when given) says whether
// any write to the stream, or its last flush, failed.
os_child_end os_close_writer(FILE* stream, os_process child, int* stream_failed);

// Files the program reads whole. A FIFO, a device, a folder or a socket is not opened, so
// nothing waits on one: nullptr with *kind naming it ("a FIFO", "a directory", ...). Any other
// failure: nullptr with *kind = nullptr and errno saying why.
FILE* os_open_regular_file(const char* path, const char** kind);

// Files rewritten whole without ever losing the old contents: the new contents go to a new
// file in the same folder, which takes the old one's place only when every byte is on the disk.
// The new file, with the old file's permissions (or the usual ones for a new file); its name
// goes to tmp_path. nullptr on failure, errno saying why.
FILE* os_create_replacement(const char* path, char* tmp_path, size_t size);
// Flushes the stream to the disk and closes it: 0, or -1 when a write, the flush or the close
// failed (errno saying why). The stream is closed either way.
int os_close_to_disk(FILE* stream);
// Puts the file at tmp_path in place of path in one step: 0, or -1 (errno saying why).
int os_replace_file(const char* tmp_path, const char* path);

// A stop asked for from outside: an interrupt (Ctrl+C), a termination request or a hang-up.
// The first one only sets a flag the frame loop reads; a second one ends the process at once,
// as it would have ended it without the handler.
void os_install_stop_handler();
// The number of the first stop signal received, or 0.
int os_stop_signal();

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
int os_line_from_address(os_debug_info* info, const os_stack_frame& frame, char* file, size_t size,
                         unsigned long* line);
