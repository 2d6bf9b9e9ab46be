// Child processes fed through a pipe, started directly with posix_spawnp.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/os.h"

extern char** environ;

FILE* os_spawn_writer(const char* const* argv, os_process* child) {
    // A child that exits early must not take this process with it on the next write.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // A group of its own: Ctrl+C or a hang-up of the terminal reaches this program alone,
    // which then ends the stream properly. A broken pipe is the child's default again.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return nullptr;
    }
    FILE* stream = fdopen(fds[1], "wb");
    if (!stream) {
        close(fds[1]);
        waitpid(pid, nullptr, 0);
        return nullptr;
    }
    child->id = pid;
    return stream;
}

os_child_end os_close_writer(FILE* stream, os_process child, int* stream_failed) {
    int failed = ferror(stream);
    if (fclose(stream) != 0) failed = 1;
    if (stream_failed) *stream_failed = failed;
    int status = 0;
    pid_t pid = pid_t(child.id);
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {-1, 0};
    }
    if (WIFEXITED(status)) return {WEXITSTATUS(status), 0};
    return {-1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}
