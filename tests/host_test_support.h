// Helpers of the host tests: running a program and reading what it printed, scratch folders.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// run_program starts a child with both output streams on one pipe, collects the text until the
// pipe closes, and returns it with the wait status in a program_run, which decodes them for the
// test. The other helpers make a scratch folder and move whole files to and from strings.
extern char** environ;

struct program_run {
    int status = -1;      // raw wait status
    std::string output;   // standard output and standard error together
    bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    int signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

// Runs args[0] (a path) with the arguments, no shell in between.
inline program_run run_program(const std::vector<std::string>& args) {
    program_run r;
    int fds[2];
    // If the pipe or the spawn fails, status stays -1, which on Linux reads as neither exited nor
    // signalled.
    if (pipe(fds) != 0) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    // These pointers borrow from args, which must hold at least the program's path.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before the reading starts, or read would never report end of
    // file.
    close(fds[1]);
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, size_t(n));
        // Waiting comes after draining, since a child blocked on a full pipe would never exit.
        waitpid(pid, &r.status, 0);
    }
    close(fds[0]);
    return r;
}

// A fresh scratch folder under the test's temporary directory.
inline std::string scratch_dir() {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/halvorn-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

inline void write_file(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

inline std::string read_file(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
