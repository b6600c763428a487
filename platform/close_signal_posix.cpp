/*
 * Turns SIGINT and SIGTERM into a flag that the handler sets and the next poll clears.
 */
#include "platform/close_signal.h"

#include <signal.h>

#include <csignal>

namespace platform {

namespace {
volatile std::sig_atomic_t signalled = 0;
bool taken = false;

// A signal handler may do very little, so this one just stores the flag.
extern "C" void on_signal(int) { signalled = 1; }
}  // namespace

void take_close_signals() {
    if (taken) return;
    taken = true;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool close_signalled() {
    if (!signalled) return false;
    signalled = 0;
    return true;
}

}  // namespace platform
