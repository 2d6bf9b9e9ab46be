// Stop requests from outside: SIGINT (Ctrl+C), SIGTERM, SIGHUP. The crash report's signals
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE) are not touched here.
#include <csignal>

#include "platform/os/os.h"

static volatile sig_atomic_t stop_signal;
static const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: the first signal is a flag; a second one gets the default action back and
// ends the process as it would have without the handler.
static void on_stop_signal(int sig) {
    if (stop_signal == 0) {
        stop_signal = sig;
        return;
    }
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

void os_install_stop_handler() {
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // Interrupted writes and waits go on: the frame ends and the outputs close normally.
    sa.sa_flags = SA_RESTART;
    for (int sig : stop_signals) {
        // A signal ignored by whoever started the program (nohup) stays ignored.
        struct sigaction old = {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

int os_stop_signal() { return stop_signal; }
