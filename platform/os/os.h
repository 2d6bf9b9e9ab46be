// The host operating system behind one thin layer: the executable's path, local time, a child
// process fed through a pipe. The rest of the program stays portable.
#pragma once

#include <cstddef>
#include <cstdint>

// Full path of the running executable into buf (NUL-terminated); 0 on success, -1 on failure.
int os_executable_path(char* buf, size_t size);

struct os_time {
    int year, month, day, weekday, hour, minute, second;   // month 1-12, weekday 0 = Sunday
};
// The host's local time now; 0 on success, -1 on failure.
int os_local_time(os_time* out);
