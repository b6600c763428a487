#include "platform/close_signal.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> signalled{false};
bool taken = false;

// Runs on a thread of its own. A closed console ends the process as soon
// as the handler returns, so that one waits a while for the demo to end
// by itself (the system allows about five seconds).
BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    signalled = true;
    if (event == CTRL_CLOSE_EVENT) Sleep(4000);
    return TRUE;
}
}  // namespace

void take_close_signals() {
    if (taken) return;
    taken = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool close_signalled() { return signalled.exchange(false); }

}  // namespace platform
