// POSIX side of the host layer.
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "platform/os/os.h"

// Finds the executable's path through /proc, cuts it down to its folder, and reads local time.
int os_executable_path(char* buf, size_t size) {
    if (size == 0) return -1;
    ssize_t n = readlink("/proc/self/exe", buf, size - 1);
    // readlink truncates silently, so a filled buffer counts as failure: size 16 accepts at most
    // 14 characters.
    if (n <= 0 || size_t(n) >= size - 1) return -1;
    buf[n] = '\0';
    return 0;
}

int os_executable_dir(char* buf, size_t size) {
    if (os_executable_path(buf, size) != 0) return -1;
    // A program directly under / leaves an empty string.
    char* slash = strrchr(buf, '/');
    if (!slash) return -1;
    *slash = '\0';
    return 0;
}

int os_local_time(os_time* out) {
    time_t now = time(nullptr);
    struct tm t;
    // localtime_r fills t, not storage shared between calls.
    if (!localtime_r(&now, &t)) return -1;
    *out = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday, t.tm_hour, t.tm_min, t.tm_sec};
    return 0;
}
