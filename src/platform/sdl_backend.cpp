// The platform interface over SDL2: a window showing the display memory,
// relative mouse motion, a key queue and the 18.2 Hz tick clock.
//
// The picture reaches the window one of two ways: through an accelerated
// SDL renderer (the GPU scales a streamed texture, presents on vsync), or,
// where there is none, scaled by us straight into the window's surface.
#include <SDL.h>
#include <SDL_opengl.h>

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "machine/adapter.h"
#include "machine/picture.h"
#include "machine/tick_clock.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr int picture_width = 320;
constexpr int close_key = 27;          // a close request reads as Escape

SDL_Window* window = nullptr;
int picture_height = corrected_height;  // 200 with QUORVEX_ASPECT=off
SDL_Renderer* renderer = nullptr;       // null when drawing into the window surface
SDL_Texture* texture = nullptr;
SDL_PixelFormat* texture_format = nullptr;
bool surface_ready = false;             // the window surface is the way in
bool video_ready = false;
std::string last_error;

std::deque<int> keys;
int32_t motion_x = 0, motion_y = 0;
uint8_t buttons_down = 0;
uint8_t pressed_since = 0;  // so a click shorter than a frame is still seen

volatile std::sig_atomic_t signalled = 0;
bool handlers_installed = false;

extern "C" void on_signal(int) { signalled = 1; }

void install_signal_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && SDL_strcasecmp(v, value) == 0;
}

uint8_t button_bit(uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        default: return 0;
    }
}

void set_relative_mouse(bool on) {
    // Unsupported relative mode is not fatal: plain motion still has xrel.
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

// The texture takes the window's own pixel format when the renderer offers
// it, so that no pixel is converted again on its way to the window.
bool create_texture() {
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    const Uint32 native = SDL_GetWindowPixelFormat(window);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && SDL_BYTESPERPIXEL(native) == 4 && !SDL_ISPIXELFORMAT_INDEXED(native))
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == native) format = native;
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, adapter::width, adapter::height);
    if (!texture) return false;
    texture_format = SDL_AllocFormat(format);
    return texture_format != nullptr;
}

void destroy_texture() {
    if (texture) SDL_DestroyTexture(texture);
    if (texture_format) SDL_FreeFormat(texture_format);
    texture = nullptr;
    texture_format = nullptr;
}

void pump_events() {
    bool close_requested = false;
    if (signalled) {
        signalled = 0;
        close_requested = true;
    }
    if (video_ready) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: close_requested = true; break;
                case SDL_KEYDOWN:
                    if (!e.key.repeat) keys.push_back(e.key.keysym.sym ? e.key.keysym.sym : 1);
                    break;
                case SDL_MOUSEMOTION:
                    motion_x += e.motion.xrel;
                    motion_y += e.motion.yrel;
                    break;
                case SDL_MOUSEBUTTONDOWN: {
                    const uint8_t bit = button_bit(e.button.button);
                    buttons_down |= bit;
                    pressed_since |= bit;
                    break;
                }
                case SDL_MOUSEBUTTONUP: buttons_down &= static_cast<uint8_t>(~button_bit(e.button.button)); break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested = true;
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && window) set_relative_mouse(true);
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        set_relative_mouse(false);
                        buttons_down = 0;  // their release may go to another window
                    }
                    break;
                case SDL_RENDER_DEVICE_RESET:
                    // The device lost its textures; make ours again.
                    destroy_texture();
                    if (renderer) create_texture();
                    break;
                default: break;
            }
        }
    }
    // A close request arrives as both a window event and SDL_QUIT: one key.
    if (close_requested) keys.push_back(close_key);
}

// Whether the renderer is OpenGL drawn by the CPU (Mesa's llvmpipe and the
// like, as on a machine without a GPU driver): that spends a third of a core
// scaling our small picture, where the window surface needs a few percent.
bool renderer_is_software_opengl() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    if (!SDL_GL_GetCurrentContext()) return false;
    using get_string_fn = const GLubyte*(APIENTRY*)(GLenum);
    const auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = get_string ? get_string(GL_RENDERER) : nullptr;
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(text, cpu)) return true;
    return false;
}

// Largest whole multiple of the picture that fits the desktop with a margin.
int window_scale(int height) {
    if (const char* s = std::getenv("QUORVEX_SCALE")) {
        const long k = std::strtol(s, nullptr, 10);
        if (k >= 1 && k <= 64) return static_cast<int>(k);
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 && SDL_GetDisplayBounds(0, &usable) != 0) return 1;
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
    const std::string tried =
        env_set("DISPLAY") ? std::string("DISPLAY=") + std::getenv("DISPLAY") : "the Wayland display";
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

// Fixed origin of the tick clock: the first time anyone asks.
std::chrono::steady_clock::time_point clock_origin() {
    static const auto origin = std::chrono::steady_clock::now();
    return origin;
}

constexpr uint64_t ns_per_s = 1000000000;

uint64_t elapsed_ns() {
    const auto origin = clock_origin();  // fixed before reading the clock, so never negative
    const auto d = std::chrono::steady_clock::now() - origin;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

uint64_t cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * ns_per_s + static_cast<uint64_t>(ts.tv_nsec);
}

// Opt-in frame timing log, QUORVEX_TRACE=FILE. A frame begins when the tick
// counter first reads a new value; one line per finished frame gives the tick
// it began in, how long after the start of its due tick (the one after the
// previous frame's) it began, and the wall and CPU time spent drawing (start
// to present), presenting, and waiting (present to the next start).
struct frame_trace {
    FILE* file = nullptr;
    bool have_tick = false, have_frame = false;
    uint64_t tick = 0;  // last tick value the counter returned
    uint64_t due = 0, start = 0, present_start = 0, present_end = 0;  // wall ns
    uint64_t cpu_start = 0, cpu_present_start = 0, cpu_present_end = 0;
};
frame_trace trace;

void trace_open() {
    const char* path = std::getenv("QUORVEX_TRACE");
    if (!path || !*path || trace.file) return;
    trace.file = std::fopen(path, "w");
    if (!trace.file) return;
    std::setvbuf(trace.file, nullptr, _IOLBF, 0);  // whole lines, readable while running
    int w = 0, h = 0;
    SDL_RendererInfo info{};
    if (surface_ready) {
        SDL_GetWindowSizeInPixels(window, &w, &h);
        std::fprintf(trace.file, "# window surface %dx%d\n", w, h);
    } else if (SDL_GetRendererInfo(renderer, &info) == 0) {
        SDL_GetRendererOutputSize(renderer, &w, &h);
        std::fprintf(trace.file, "# renderer %s %dx%d vsync %d\n", info.name, w, h,
                     (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0);
    }
    std::fprintf(trace.file, "# tick late_us draw_us draw_cpu_us present_us present_cpu_us wait_us wait_cpu_us\n");
}

void trace_close() {
    if (trace.file) std::fclose(trace.file);
    trace = frame_trace{};
}

void trace_tick(uint64_t t, uint64_t now) {
    if (!trace.file) return;
    if (!trace.have_tick || t != trace.tick) {
        if (trace.have_tick) {
            const uint64_t cpu = cpu_ns();
            if (trace.have_frame && trace.present_end >= trace.start)
                std::fprintf(trace.file, "%llu %llu %llu %llu %llu %llu %llu %llu\n",
                             static_cast<unsigned long long>(trace.tick),
                             static_cast<unsigned long long>((trace.start - trace.due) / 1000),
                             static_cast<unsigned long long>((trace.present_start - trace.start) / 1000),
                             static_cast<unsigned long long>((trace.cpu_present_start - trace.cpu_start) / 1000),
                             static_cast<unsigned long long>((trace.present_end - trace.present_start) / 1000),
                             static_cast<unsigned long long>((trace.cpu_present_end - trace.cpu_present_start) / 1000),
                             static_cast<unsigned long long>((now - trace.present_end) / 1000),
                             static_cast<unsigned long long>((cpu - trace.cpu_present_end) / 1000));
            // The frame was due when the tick after the previous one began.
            trace.due = tick_clock::tick_start(trace.tick + 1, ns_per_s);
            trace.start = now;
            trace.cpu_start = cpu;
            trace.have_frame = true;
        }
        trace.tick = t;
        trace.have_tick = true;
    }
}

void close_renderer() {
    destroy_texture();
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
}

// An accelerated renderer scaling a streamed texture, letterboxed by SDL.
// Without allow_cpu_gl an OpenGL drawn by the CPU is refused.
bool open_renderer(bool allow_cpu_gl) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer && !allow_cpu_gl && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && renderer_is_software_opengl())
        close_renderer();
    if (!renderer) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // read at texture creation: sharp pixels
    if (!create_texture() || SDL_RenderSetLogicalSize(renderer, picture_width, picture_height) != 0) {
        close_renderer();
        return false;
    }
    return true;
}

bool open_surface() {
    // Blit the surface to the window directly, not through OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* s = SDL_GetWindowSurface(window);
    surface_ready = s && s->format->BytesPerPixel == 4;
    return surface_ready;
}

// Colour-table entry of every palette index, as pixels of the given format.
void colour_lookup(const SDL_PixelFormat* format, uint32_t lut[256]) {
    for (int i = 0; i < 256; ++i) {
        uint8_t r, g, b;
        adapter::dac_rgb(i, r, g, b);
        lut[i] = SDL_MapRGB(format, r, g, b);
    }
}

void present_texture() {
    uint32_t lut[256];
    colour_lookup(texture_format, lut);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        const uint8_t* src = adapter::display_memory;
        for (int y = 0; y < adapter::height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            for (int x = 0; x < adapter::width; ++x) row[x] = lut[*src++];
        }
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);  // fills the logical picture, letterboxed
    SDL_RenderPresent(renderer);
}

// Nearest-neighbour scaling into the window surface: the largest picture of
// the right shape, centred, black bars around it. Each frame row is made once
// and copied to the further window rows that show it.
void present_surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window);  // made anew after a resize
    if (!s || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0) return;
    const double scale = std::min(double(s->w) / picture_width, double(s->h) / picture_height);
    const int w = std::clamp(static_cast<int>(picture_width * scale), 1, s->w);
    const int h = std::clamp(static_cast<int>(picture_height * scale), 1, s->h);
    const int left = (s->w - w) / 2, top = (s->h - h) / 2;

    const SDL_Rect bars[4] = {{0, 0, s->w, top}, {0, top + h, s->w, s->h - top - h},
                              {0, top, left, h}, {left + w, top, s->w - left - w, h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(s, &bar, SDL_MapRGB(s->format, 0, 0, 0));

    // Each window pixel shows the frame pixel under its centre.
    static std::vector<uint16_t> column;  // frame column of each window column
    if (column.size() != static_cast<size_t>(w)) {
        column.resize(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            column[static_cast<size_t>(x)] = static_cast<uint16_t>(nearest_source(x, w, adapter::width));
    }
    uint32_t lut[256];
    colour_lookup(s->format, lut);

    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    auto* first = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(top) * s->pitch + left * 4;
    const uint32_t* made = nullptr;
    int made_from = -1;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(first + static_cast<ptrdiff_t>(y) * s->pitch);
        const int from = nearest_source(y, h, adapter::height);
        if (from == made_from) {
            std::memcpy(row, made, static_cast<size_t>(w) * 4);
            continue;
        }
        const uint8_t* src = adapter::display_memory + from * adapter::width;
        for (int x = 0; x < w; ++x) row[x] = lut[src[column[static_cast<size_t>(x)]]];
        made = row;
        made_from = from;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    SDL_UpdateWindowSurface(window);
}

}  // namespace

bool open_display() {
    if (display_is_open()) return true;
    close_display();  // drop any half-made state
    install_signal_handlers();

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

    picture_height = env_is("QUORVEX_ASPECT", "off") ? adapter::height : corrected_height;
    const int k = window_scale(picture_height);
    // Hidden until a way to draw is settled: trying an OpenGL renderer makes
    // SDL replace the window with a new one.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (env_is("QUORVEX_FULLSCREEN", "1")) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    window = SDL_CreateWindow("quorvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, k * picture_width,
                              k * picture_height, flags);
    if (!window) return fail(std::string("cannot open a window: ") + SDL_GetError());

    // Relative motion counts real pixels, not pixels of the scaled picture.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
    // A renderer drawn by the CPU only when nothing else shows the window.
    if (!open_renderer(false) && !open_surface() && !open_renderer(true))
        return fail(std::string("cannot draw into the window: ") + SDL_GetError());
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
    surface_ready = false;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    buttons_down = 0;
    reset_mouse();
}

bool display_is_open() { return window && (surface_ready || (renderer && texture && texture_format)); }

std::string display_error() { return last_error; }

void present() {
    if (trace.file) {
        trace.present_start = elapsed_ns();
        trace.cpu_present_start = cpu_ns();
    }
    pump_events();
    if (!display_is_open()) return;

    if (surface_ready)
        present_surface();
    else
        present_texture();
    if (trace.file) {
        trace.present_end = elapsed_ns();
        trace.cpu_present_end = cpu_ns();
    }
}

void reset_mouse() {
    motion_x = motion_y = 0;
    pressed_since = 0;
}

void read_mouse_motion(int16_t& dx, int16_t& dy) {
    pump_events();
    if (!display_is_open()) motion_x = motion_y = 0;
    dx = static_cast<int16_t>(std::clamp<int32_t>(motion_x, INT16_MIN, INT16_MAX));
    dy = static_cast<int16_t>(std::clamp<int32_t>(motion_y, INT16_MIN, INT16_MAX));
    motion_x = motion_y = 0;
}

uint8_t read_mouse_buttons() {
    pump_events();
    if (!display_is_open()) buttons_down = pressed_since = 0;
    const uint8_t mask = buttons_down | pressed_since;
    pressed_since = 0;
    return mask;
}

bool key_waiting() {
    pump_events();
    return !keys.empty();
}

int take_key() {
    if (keys.empty()) return 0;
    const int k = keys.front();
    keys.pop_front();
    return k;
}

uint16_t ticks() {
    const uint64_t now = elapsed_ns();
    const uint64_t t = tick_clock::ticks_at(now, ns_per_s);
    trace_tick(t, now);
    return tick_clock::counter(t);
}

void wait_for_tick() {
    pump_events();
    const uint64_t next = tick_clock::tick_start(tick_clock::ticks_at(elapsed_ns(), ns_per_s) + 1, ns_per_s);
    std::this_thread::sleep_until(clock_origin() + std::chrono::nanoseconds(next));
}

}  // namespace platform
