// The platform interface over SDL2: a window showing the display memory,
// relative mouse motion, a key queue and the 18.2 Hz tick clock. Here the
// video driver and the window; the ways a frame reaches it, the frame
// trace, and input and the clock are parts of their own (sdl_parts.h).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/close_signal.h"
#include "platform/picture_place.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/sdl/sdl_parts.h"
#include "platform/sdl/x11_window.h"

using namespace quorvex;

namespace platform::sdl {

bool video_ready = false;
SDL_Window* window = nullptr;
int picture_height = corrected_height;
bool window_lost = false;
std::string last_error;
bool picture_placed = false;
bool picture_valid = false;

SDL_Rect letterbox(int area_w, int area_h) {
    const picture_place p = platform::letterbox(area_w, area_h, picture_width, picture_height);
    return {p.x, p.y, p.w, p.h};
}

void colour_lookup(const SDL_PixelFormat* format, uint32_t lut[256]) {
    for (int i = 0; i < 256; ++i) {
        uint8_t r, g, b;
        adapter::dac_rgb(i, r, g, b);
        lut[i] = SDL_MapRGB(format, r, g, b);
    }
}

namespace {

// The window's multiple of the picture: QUORVEX_SCALE when it fits the
// display, else the largest whole multiple that fits nine tenths of the
// desktop.
int window_scale(int height) {
    SDL_Rect usable, whole;
    const bool have_usable = SDL_GetDisplayUsableBounds(0, &usable) == 0 || SDL_GetDisplayBounds(0, &usable) == 0;
    const bool have_whole = SDL_GetDisplayBounds(0, &whole) == 0;
    if (const int k = whole_number_setting("QUORVEX_SCALE", 1, 64, 0); k > 0) {
        if (!have_whole || (k * picture_width <= whole.w && k * height <= whole.h)) return k;
        const int fits = std::max(1, std::min(whole.w / picture_width, whole.h / height));
        refuse_setting("QUORVEX_SCALE", text_setting("QUORVEX_SCALE"),
                       " makes a window larger than the " + std::to_string(whole.w) + "x" + std::to_string(whole.h) +
                           " display",
                       "using " + std::to_string(fits));
        return fits;
    }
    if (!have_usable) return 1;
    const int kw = usable.w * 9 / 10 / picture_width;
    const int kh = usable.h * 9 / 10 / height;
    return std::max(1, std::min(kw, kh));
}

// SDL quietly picks an invisible driver when nothing else works; only
// accept one the user asked for by name.
bool invisible_driver_not_asked_for() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return false;
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return !(wanted && SDL_strcasestr(wanted, driver));
}

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Why no display could be used: `detail` says what SDL made of the one named.
std::string no_display_reason(const std::string& detail) {
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) return "no display available (DISPLAY is not set)";
    const std::string tried = env_set("DISPLAY") ? std::string("DISPLAY=") + std::getenv("DISPLAY")
                                                 : "the Wayland display";
    return "no display available (cannot use " + tried + ": " + detail + ")";
}

// Without a video driver named by the user, SDL would try every system it
// knows, and a Wayland client library that finds no session prints its own
// complaint on standard error. Try only what the environment names; false
// when it names no display at all.
bool choose_video_driver() {
#if defined(__unix__)
    if (env_set("SDL_VIDEODRIVER")) return true;
    if (!env_set("WAYLAND_DISPLAY")) {
        if (!env_set("DISPLAY")) return false;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
#endif
    return true;
}

bool fail(const std::string& why) {
    last_error = why;
    close_display();
    return false;
}

}  // namespace

}  // namespace platform::sdl

namespace platform {

using namespace sdl;

bool open_display() {
    if (display_is_open()) return true;
    close_display();  // drop any half-made state
    take_close_signals();

    if (!video_ready) {
        // Our own handlers turn signals into keys; SDL's would add SDL_QUIT too.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (!choose_video_driver()) return fail(no_display_reason(""));
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(no_display_reason(SDL_GetError()));
        if (invisible_driver_not_asked_for()) {
            last_error = no_display_reason(std::string("SDL fell back to its ") + SDL_GetCurrentVideoDriver() +
                                           " video driver");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        video_ready = true;
    }

    picture_height = on_off_setting("QUORVEX_ASPECT", "on", "off", true) ? corrected_height : adapter::height;
    const int k = window_scale(picture_height);
    // Hidden until a way to draw is settled: trying an OpenGL renderer makes
    // SDL replace the window with a new one.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (on_off_setting("QUORVEX_FULLSCREEN", "1", "0", false)) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    window = SDL_CreateWindow("quorvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, k * picture_width,
                              k * picture_height, flags);
    if (!window) return fail(std::string("cannot open a window: ") + SDL_GetError());

    // Relative motion counts real pixels, not pixels of the scaled picture.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
    // A renderer drawn by the CPU only when nothing else shows the window.
    if (!open_renderer(false) && !open_surface() && !open_renderer(true))
        return fail(std::string("cannot draw into the window: ") + SDL_GetError());
    x11::watch(window);
    window_lost = false;
    SDL_ShowWindow(window);

    if (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) set_relative_mouse(true);
    reset_mouse();
    last_error.clear();
    trace_open();
    return true;
}

void close_display() {
    trace_close();
    if (window) set_relative_mouse(false);
    close_renderer();
    close_surface();
    picture_valid = false;
    picture_placed = false;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    input.release_all();
    reset_mouse();
}

bool display_is_open() { return window && !window_lost && (surface_in_use() || renderer_ready()); }

std::string display_error() { return last_error; }

void present() {
    trace_present_begins();
    pump_events();
    if (!display_is_open()) return;

    trace_own_part_begins();
    if (surface_in_use()) present_surface();
    else present_texture();
    trace_present_ends();
}

bool frames_paced() { return true; }

}  // namespace platform
