// Files read only when they are regular files; files replaced whole through a new file beside
// them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/os.h"

static const char* file_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

FILE* os_open_regular_file(const char* path, const char** kind) {
    *kind = nullptr;
    // Without O_NONBLOCK the open of a FIFO would wait for a writer that never comes.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        *kind = file_kind(st.st_mode);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        int e = errno;
        close(fd);
        errno = e;
    }
    return f;
}

// A file reached through a symbolic link is replaced where the link points; the link stays.
static const char* replaced_file(const char* path, char (&real)[PATH_MAX]) {
    return realpath(path, real) ? real : path;
}

FILE* os_create_replacement(const char* path, char* tmp_path, size_t size) {
    char real[PATH_MAX];
    path = replaced_file(path, real);
    int n = snprintf(tmp_path, size, "%s.XXXXXX", path);
    if (n < 0 || size_t(n) >= size) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    int fd = mkstemp(tmp_path);
    if (fd < 0) return nullptr;
    // mkstemp makes the file private; the list keeps the old file's permissions, or a new
    // one gets those of any file the user creates.
    struct stat st;
    mode_t mode;
    if (stat(path, &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    FILE* f = fdopen(fd, "w");
    if (!f) {
        int e = errno;
        close(fd);
        unlink(tmp_path);
        errno = e;
    }
    return f;
}

int os_close_to_disk(FILE* stream) {
    int failed = ferror(stream) ? EIO : 0;
    if (!failed && fflush(stream) != 0) failed = errno;
    if (!failed && fsync(fileno(stream)) != 0) failed = errno;
    if (fclose(stream) != 0 && !failed) failed = errno;
    if (!failed) return 0;
    errno = failed;
    return -1;
}

int os_replace_file(const char* tmp_path, const char* path) {
    char real[PATH_MAX];
    return rename(tmp_path, replaced_file(path, real)) == 0 ? 0 : -1;
}
