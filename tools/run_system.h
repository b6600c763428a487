// The operating system's side of a tool's run, behind run.h: the signals
// that end it and the temporaries they remove (run_posix.cpp; on Windows
// the console's events, run_windows.cpp).
#pragma once

namespace tools {

// Takes the run's signals; start_run calls it.
void take_run_signals();

// Held while a temporary is made and kept, so that a signal ending the run
// waits for it (and none is made once the run is ending).
class making_temporary {
  public:
    making_temporary();
    ~making_temporary();
    making_temporary(const making_temporary&) = delete;
    making_temporary& operator=(const making_temporary&) = delete;
    // True when a signal is already ending the run: make nothing.
    bool stopping() const;
};

}  // namespace tools
