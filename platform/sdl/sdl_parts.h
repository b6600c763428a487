// The SDL backend's parts and what they share: the window and its driver
// (sdl_backend.cpp), the two ways a frame reaches the window (through an
// accelerated renderer, present_texture.cpp, or scaled by us into the
// window's surface, present_surface.cpp), the frame-trace log
// (frame_trace.cpp), and input and the clock (input_clock.cpp).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include <quorvex/machine/adapter.h>
#include <quorvex/machine/picture.h>
#include "platform/input_latch.h"

namespace platform::sdl {

constexpr int picture_width = quorvex::adapter::width;

// ---- The window (sdl_backend.cpp)
extern bool video_ready;  // SDL's video is set up: it has events to read
extern SDL_Window* window;
extern int picture_height;  // the frame's rows, corrected_height unless QUORVEX_ASPECT=off
extern bool window_lost;    // destroyed by someone else: nothing more is shown
extern std::string last_error;
// Whether what the window shows must be placed anew (its size changed), or
// sent whole again (the server may have lost it).
extern bool picture_placed;
extern bool picture_valid;

// The largest picture of the right shape in an area, centred
// (platform/picture_place.h).
SDL_Rect letterbox(int area_w, int area_h);
// Colour-table entry of every palette index, as pixels of the given format.
void colour_lookup(const SDL_PixelFormat* format, uint32_t lut[256]);

// ---- Through an accelerated renderer (present_texture.cpp)
extern SDL_Renderer* renderer;  // null when drawing into the window surface
// An accelerated renderer scaling a streamed texture, letterboxed by SDL.
// Without allow_cpu_gl an OpenGL drawn by the CPU is refused.
bool open_renderer(bool allow_cpu_gl);
void close_renderer();
// True while the renderer and its texture exist.
bool renderer_ready();
// The device lost its textures; makes ours again.
void renew_texture();
void present_texture();

// ---- Into the window's surface (present_surface.cpp)
bool open_surface();
void close_surface();
bool surface_in_use();
void present_surface();

// ---- The frame trace, QUORVEX_TRACE=FILE (frame_trace.cpp)
void trace_open();
void trace_close();
// The tick counter read t at wall time now (ns).
void trace_tick(uint64_t t, uint64_t now);
void trace_present_begins();
void trace_own_part_begins();
void trace_present_ends();
// Our own share of presenting ends where SDL takes the pixels.
void own_part_done();

// ---- Input, signals and the clock (input_clock.cpp)
extern input_latch input;
// Takes SDL's events into the input latch and the window's state.
void pump_events();
void set_relative_mouse(bool on);

}  // namespace platform::sdl
