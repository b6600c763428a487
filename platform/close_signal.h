// The system's requests that the demo end, taken as a close request that
// the backend reads once a frame: SIGINT and SIGTERM on POSIX systems
// (close_signal_posix.cpp), the console's Ctrl-C, Ctrl-Break and close on
// Windows (close_signal_windows.cpp).
#pragma once

namespace platform {

// Takes the requests from now on; harmless when called again.
void take_close_signals();
// True once for each request that came since the last call.
bool close_signalled();

}  // namespace platform
