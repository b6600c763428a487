// The web backend's side of starting a run from the page.
#pragma once

namespace web {

// Makes the backend ready for one run of the demo. With frames of 0 or more
// the run is scripted: one input line per frame ("BUTTONS DX DY" or "key"),
// a key once that many frames have been shown, frames back to back. False,
// with one line on standard error, when the script cannot be read.
bool start_run(const char* script, int frames);

}  // namespace web
