// Input, signals and the clock of the SDL backend: SDL's events into the
// input latch, the system's requests to end (platform/close_signal.h) as
// close requests, and the 18.2 Hz tick clock (platform/real_clock.h).
#include <cstdint>

#include <quorvex/machine/tick_clock.h>
#include "platform/close_signal.h"
#include "platform/platform.h"
#include "platform/real_clock.h"
#include "platform/sdl/sdl_parts.h"
#include "platform/sdl/x11_window.h"

using namespace quorvex;

namespace platform::sdl {

input_latch input;

namespace {

constexpr int close_key = 27;  // a close request reads as Escape

uint8_t button_bit(uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        default: return 0;
    }
}

}  // namespace

void set_relative_mouse(bool on) {
    // Unsupported relative mode is not fatal: plain motion still has xrel.
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void pump_events() {
    bool close_requested = close_signalled();
    if (video_ready) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: close_requested = true; break;
                case SDL_KEYDOWN:
                    if (!e.key.repeat) input.key(e.key.keysym.sym ? e.key.keysym.sym : 1);
                    break;
                case SDL_MOUSEMOTION: input.move(e.motion.xrel, e.motion.yrel); break;
                case SDL_MOUSEBUTTONDOWN: input.press(button_bit(e.button.button)); break;
                case SDL_MOUSEBUTTONUP: input.release(button_bit(e.button.button)); break;
                case SDL_SYSWMEVENT: x11::look_at(e.syswm.msg); break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested = true;
                    // SDL's size may be one the window never got (a full
                    // screen no window manager made).
                    if (e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        picture_placed = false;
                    // The server may have lost what the window showed.
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                        e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                        picture_valid = false;
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && window) set_relative_mouse(true);
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        set_relative_mouse(false);
                        input.release_all();  // their release may go to another window
                    }
                    break;
                case SDL_RENDER_DEVICE_RESET: renew_texture(); break;
                default: break;
            }
        }
    }
    // A window destroyed from outside ends the demo as a close request does.
    if (window && !window_lost && x11::window_gone()) {
        window_lost = true;
        close_requested = true;
    }
    // A close request arrives as both a window event and SDL_QUIT: one key.
    if (close_requested) input.key(close_key);
}

}  // namespace platform::sdl

namespace platform {

using sdl::input;

void reset_mouse() { input.reset_mouse(); }

void read_mouse_motion(int16_t& dx, int16_t& dy) {
    sdl::pump_events();
    input.take_motion(dx, dy);
    if (!display_is_open()) dx = dy = 0;
}

uint8_t read_mouse_buttons() {
    sdl::pump_events();
    if (!display_is_open()) input.drop_buttons();
    return input.take_buttons();
}

bool key_waiting() {
    sdl::pump_events();
    return input.key_waiting();
}

int take_key() { return input.take_key(); }

uint16_t ticks() {
    const uint64_t now = real_clock::elapsed_ns();
    const uint64_t t = tick_clock::ticks_at(now, real_clock::ns_per_s);
    sdl::trace_tick(t, now);
    return tick_clock::counter(t);
}

void wait_for_tick() {
    sdl::pump_events();
    real_clock::sleep_until_next_tick();
}

}  // namespace platform
