// The platform interface in a web page: the picture drawn into the page's
// canvas through the colour table, mouse and keys from the page's events,
// and the tick clock from performance.now(). Waiting for the next tick
// sleeps through Asyncify, which hands control back to the browser, so the
// demo's frame loop runs as it is written.
//
// The page's test mode runs the scripted headless run instead (virtual
// clock, input lines as quorvex-record reads them) and passes every frame's
// palette indices to the page.
//
// A paced run keeps what the demo read in each frame (buttons and motion)
// and whether a key ended it, as an input script the recorder replays; given
// such a script it replays it, at the demo's pace, before it takes the
// visitor's input.
#include <emscripten.h>
#include <emscripten/emmalloc.h>
#include <emscripten/html5.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <quorvex/machine/adapter.h>
#include <quorvex/machine/tick_clock.h>
#include "platform/headless/headless.h"
#include "platform/input_latch.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/web/web_platform.h"

using namespace quorvex;

// The page's side, in web_library.js.
extern "C" {
// Whether the page's canvas gives a 2D context to draw into.
int quorvex_canvas_ready();
// Puts a 320x200 picture of RGBA bytes on the canvas.
void quorvex_canvas_draw(const uint8_t* rgba);
// Hands one frame's 64000 palette indices to the page (which keeps them
// in its test mode and when a test asks).
void quorvex_page_frame(const uint8_t* indices);
}

namespace {

bool scripted = false;  // the page's test mode
bool display_open = false;
std::string last_error;

platform::input_latch input;

// The run's input, frame by frame, as the demo read it; and the script it
// replays first (empty: none). A frame's input counts from the demo's mouse
// reset on, as in the headless run.
std::vector<headless::frame_input> recorded, replay;
headless::frame_input this_frame;
bool mouse_was_reset = false, ended_by_key = false, record_full = false;
size_t presented = 0;
// Four hours at the demo's pace: past that a run is not kept (the frames
// and their script then stay within a few megabytes of the fixed memory).
constexpr size_t max_recorded = size_t(1) << 18;

bool replaying() { return mouse_was_reset && presented < replay.size(); }

// Time spent drawing (awake) and frames shown, for the page's cost figure.
double awake_since_ms = 0, awake_ms = 0;
long frames_shown = 0;

alignas(16) uint32_t rgba[adapter::frame_bytes];

constexpr const char* canvas = "#canvas";

uint8_t button_bit(unsigned short button) {
    switch (button) {
        case 0: return 1;  // left
        case 2: return 2;  // right
        case 1: return 4;  // middle
        default: return 0;
    }
}

EM_BOOL on_key(int, const EmscriptenKeyboardEvent* e, void*) {
    if (!e->repeat) input.key(e->keyCode ? static_cast<int>(e->keyCode) : 1);
    return EM_FALSE;  // the browser's own keys keep working
}

EM_BOOL on_motion(int, const EmscriptenMouseEvent* e, void*) {
    input.move(e->movementX, e->movementY);
    return EM_FALSE;
}

EM_BOOL on_press(int, const EmscriptenMouseEvent* e, void*) {
    input.press(button_bit(e->button));
    // Motion beyond the canvas edge counts too once the pointer is locked.
    emscripten_request_pointerlock(canvas, EM_TRUE);
    return EM_TRUE;
}

EM_BOOL on_release(int, const EmscriptenMouseEvent* e, void*) {
    input.release(button_bit(e->button));
    return EM_FALSE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
    input.release_all();  // their release may go to another window
    return EM_FALSE;
}

void listen(bool on) {
    const auto window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_FALSE, on ? on_key : nullptr);
    emscripten_set_mousemove_callback(window, nullptr, EM_FALSE, on ? on_motion : nullptr);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, on ? on_press : nullptr);
    emscripten_set_mouseup_callback(window, nullptr, EM_FALSE, on ? on_release : nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, on ? on_blur : nullptr);
}

void show() {
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        uint8_t r, g, b;
        adapter::dac_rgb(i, r, g, b);
        lut[i] = 0xFF000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | r;  // bytes R, G, B, A
    }
    for (int i = 0; i < adapter::frame_bytes; ++i) rgba[i] = lut[adapter::display_memory[i]];
    quorvex_canvas_draw(reinterpret_cast<const uint8_t*>(rgba));
    ++frames_shown;
}

// The scripted run's frames: shown on the canvas and passed to the page.
void show_scripted(const uint8_t* frame) {
    show();
    quorvex_page_frame(frame);
}

// The tick clock counts microseconds from the first time anyone asks.
constexpr uint64_t us_per_s = 1000000;
double clock_origin_ms = -1;

double elapsed_ms() {
    const double now = emscripten_get_now();
    if (clock_origin_ms < 0) clock_origin_ms = now;
    return now - clock_origin_ms;
}

uint64_t elapsed_us() { return static_cast<uint64_t>(elapsed_ms() * 1000.0); }

}  // namespace

namespace platform {
namespace run = headless::scripted;

bool open_display() {
    if (scripted) return run::open_display();
    if (display_open) return true;
    if (!quorvex_canvas_ready()) {
        last_error = "the page has no canvas to draw into";
        return false;
    }
    listen(true);
    display_open = true;
    last_error.clear();
    input.reset_mouse();
    return true;
}

void close_display() {
    if (scripted) return run::close_display();
    if (display_open) {
        listen(false);
        emscripten_exit_pointerlock();
    }
    display_open = false;
    input.release_all();
    input.reset_mouse();
}

bool display_is_open() { return scripted ? run::display_is_open() : display_open; }

std::string display_error() { return scripted ? run::display_error() : last_error; }

void present() {
    if (scripted) return run::present();
    if (!display_open) return;
    show();
    quorvex_page_frame(adapter::display_memory);
    if (!mouse_was_reset) return;
    if (recorded.size() < max_recorded) recorded.push_back(this_frame);
    else record_full = true;
    this_frame = {};
    ++presented;
}

void reset_mouse() {
    if (scripted) return run::reset_mouse();
    input.reset_mouse();
    mouse_was_reset = true;
    this_frame = {};
}

// While a script is replayed the visitor's motion and presses are taken and
// dropped, so that none is left over when the controls pass to them.
void read_mouse_motion(int16_t& dx, int16_t& dy) {
    if (scripted) return run::read_mouse_motion(dx, dy);
    input.take_motion(dx, dy);
    if (replaying()) {
        dx = replay[presented].dx;
        dy = replay[presented].dy;
    }
    if (mouse_was_reset) {
        this_frame.dx = dx;
        this_frame.dy = dy;
    }
}

uint8_t read_mouse_buttons() {
    if (scripted) return run::read_mouse_buttons();
    uint8_t buttons = input.take_buttons();
    if (replaying()) buttons = replay[presented].buttons;
    if (mouse_was_reset) this_frame.buttons = buttons;
    return buttons;
}

bool key_waiting() { return scripted ? run::key_waiting() : input.key_waiting(); }

int take_key() {
    if (scripted) return run::take_key();
    const int key = input.take_key();
    if (key && mouse_was_reset) ended_by_key = true;
    return key;
}

uint16_t ticks() { return scripted ? run::ticks() : tick_clock::counter(tick_clock::ticks_at(elapsed_us(), us_per_s)); }

void wait_for_tick() {
    if (scripted) return run::wait_for_tick();
    const uint64_t now = elapsed_us();
    awake_ms += static_cast<double>(now) / 1000.0 - awake_since_ms;
    const uint64_t next = tick_clock::tick_start(tick_clock::ticks_at(now, us_per_s) + 1, us_per_s);
    emscripten_sleep(static_cast<unsigned>((next - now + 999) / 1000));  // the page's events run meanwhile
    awake_since_ms = elapsed_ms();
}

bool frames_paced() { return !scripted; }

}  // namespace platform

namespace web {

bool start_run(const char* script, int frames) {
    scripted = frames >= 0;
    input.clear_keys();
    awake_ms = 0;
    frames_shown = 0;
    awake_since_ms = elapsed_ms();
    recorded.clear();
    replay.clear();
    this_frame = {};
    mouse_was_reset = ended_by_key = record_full = false;
    presented = 0;
    std::vector<headless::frame_input> lines;
    std::string error;
    if (!headless::parse_script(script ? script : "", lines, error)) {
        platform::say((scripted ? "input script: " : "shared run: ") + error);
        return false;
    }
    if (scripted) {
        headless::start(std::move(lines), frames, show_scripted);
        quorvex_canvas_ready();  // the frames are shown as well, where the page can
        return true;
    }
    // A replay hands the controls over where its run ended: a key on its
    // last line is not pressed; a key anywhere else is no run the page made.
    if (!lines.empty() && lines.back().key) lines.pop_back();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].key) {
            platform::say("shared run: line " + std::to_string(i + 1) + ": a key before the last line");
            return false;
        }
    }
    replay = std::move(lines);
    return true;
}

}  // namespace web

extern "C" {

// Input from the page's own controls (touch gestures, its buttons): motion
// as mouse counts, buttons pressed as the mouse reports them (1 left, 2
// right), and a key when KEY is not 0. Ignored while no run is shown.
EMSCRIPTEN_KEEPALIVE void quorvex_web_input(int dx, int dy, int pressed, int key) {
    if (scripted || !display_open) return;
    input.move(dx, dy);
    input.click(static_cast<uint8_t>(pressed & 7));
    if (key) input.key(key);
}

// The paced run's input as the recorder's script: one line a frame shown,
// "BUTTONS DX DY", then "key" when a key ended it. Empty when the run was too
// long to keep. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorvex_web_script() {
    static std::string text;
    text.clear();
    if (record_full) return text.c_str();
    text.reserve(recorded.size() * 8 + 4);
    for (const headless::frame_input& in : recorded) {
        text += std::to_string(in.buttons);
        text += ' ';
        text += std::to_string(in.dx);
        text += ' ';
        text += std::to_string(in.dy);
        text += '\n';
    }
    if (ended_by_key) text += "key\n";
    return text.c_str();
}

// Frames of the shared run still to replay (0 once the visitor has the controls).
EMSCRIPTEN_KEEPALIVE int quorvex_web_replay_left() {
    return static_cast<int>(replay.size() - std::min(presented, replay.size()));
}

// Milliseconds of work per frame shown since the last call (0 before a
// frame). The page calls it between frames, while the demo waits.
EMSCRIPTEN_KEEPALIVE double quorvex_web_frame_cost() {
    const double cost = frames_shown ? awake_ms / static_cast<double>(frames_shown) : 0;
    awake_ms = 0;
    frames_shown = 0;
    return cost;
}

// Bytes the live allocations hold (with their headers): between runs it
// must not grow, however often the page starts the demo again. The
// allocator counts each free block's header as used too, so a figure that
// kept them would move with how the free space happens to be split.
EMSCRIPTEN_KEEPALIVE double quorvex_web_heap_in_use() {
    const struct mallinfo heap = mallinfo();
    const size_t free_blocks = static_cast<size_t>(heap.ordblks) + static_cast<size_t>(heap.smblks);
    constexpr size_t block_header = 2 * sizeof(size_t);
    return static_cast<double>(static_cast<size_t>(heap.uordblks) - free_blocks * block_header);
}
}
