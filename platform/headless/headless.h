// The headless backend: no window, a virtual tick counter that advances
// whenever the frame loop waits (frames run back to back, reproducibly),
// scripted input per frame, and every presented frame handed to a sink.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace headless {

// What one frame reads: its button mask and motion, or a waiting key.
struct frame_input {
    uint8_t buttons = 0;
    int16_t dx = 0, dy = 0;
    bool key = false;
};

// Called with the 64000 palette indices of each presented frame.
using frame_sink = std::function<void(const uint8_t* frame)>;

// Starts a fresh run: input script, a key queued once max_frames frames
// have been presented (negative: never), the sink, and the display state.
void start(std::vector<frame_input> script, long max_frames, frame_sink sink = nullptr);
// Queues a key now, so that the demo ends after the frame it is drawing
// (the recorder's way to stop at a failure).
void end_run();
// Makes the next open_display fail, as on a machine without a display.
void refuse_display(bool refuse);
// How often the video mode was switched open / closed since start.
int displays_opened();
int displays_closed();

// Parses an input script: one line per frame, "BUTTONS DX DY" or "key".
// Returns false and sets error to "line N: what is wrong" on a bad line.
bool parse_script(const std::string& text, std::vector<frame_input>& out, std::string& error);

// The scripted run's side of each call of the platform interface. The
// headless executables forward platform:: to these (headless_platform.cpp);
// the web page's test mode does the same.
namespace scripted {
bool open_display();
void close_display();
bool display_is_open();
std::string display_error();
void present();
void reset_mouse();
void read_mouse_motion(int16_t& dx, int16_t& dy);
uint8_t read_mouse_buttons();
bool key_waiting();
int take_key();
uint16_t ticks();
void wait_for_tick();
}  // namespace scripted

}  // namespace headless
