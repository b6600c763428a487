// The web backend's side of starting a run from the page.
#pragma once

namespace web {

// Makes the backend ready for one run of the demo. With frames of 0 or more
// the run is scripted: one input line per frame ("BUTTONS DX DY" or "key"),
// a key once that many frames have been shown, frames back to back. With
// frames below 0 the run is paced and a script, when given, is replayed
// first (a "key" only as its last line, where the visitor takes over). False,
// with one line on standard error, when the script cannot be read.
bool start_run(const char* script, int frames);

}  // namespace web
