// The platform interface over SDL2: a window showing the display memory,
// relative mouse motion, a key queue and the 18.2 Hz tick clock.
//
// The picture reaches the window one of two ways: through an accelerated
// SDL renderer (the GPU scales a streamed texture, presents on vsync), or,
// where there is none, scaled by us straight into the window's surface.
#include <SDL.h>
#include <SDL_opengl.h>

#include <signal.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <time.h>

#include <algorithm>
#include <cerrno>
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

#include <quorvex/machine/adapter.h>
#include <quorvex/machine/picture.h>
#include <quorvex/machine/tick_clock.h>
#include "platform/platform.h"
#include "platform/sdl/x11_window.h"

using namespace quorvex;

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
bool window_lost = false;               // destroyed by someone else: nothing more is shown
std::string last_error;

std::deque<int> keys;
int32_t motion_x = 0, motion_y = 0;
uint8_t buttons_down = 0;
uint8_t pressed_since = 0;  // so a click shorter than a frame is still seen

// What the window surface shows (see present_surface).
struct shown_picture {
    bool valid = false;     // false: the whole window is made and sent again
    bool placed = false;    // false: the window's size is asked again
    SDL_Surface* surface = nullptr;
    void* pixels = nullptr;
    int surface_w = 0, surface_h = 0, pitch = 0;
    int left = 0, top = 0, w = 0, h = 0;             // the picture in the window
    std::vector<uint32_t> row;                        // pixels of one picture row
    int first_column[adapter::width + 1] = {};        // first picture column showing each frame column
    int first_row[adapter::height + 1] = {};          // and row
    int column_width = 0;                             // window pixels of every frame column, 0 when they differ
    uint32_t lut[256] = {};                           // window pixel of each palette index
    uint8_t frame[adapter::frame_bytes] = {};         // the frame on show
};
shown_picture shown;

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
                case SDL_SYSWMEVENT: x11::look_at(e.syswm.msg); break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested = true;
                    // SDL's size may be one the window never got (a full
                    // screen no window manager made).
                    if (e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        shown.placed = false;
                    // The server may have lost what the window showed.
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                        e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                        shown.valid = false;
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
    // A window destroyed from outside ends the demo as a close request does.
    if (window && !window_lost && x11::window_gone()) {
        window_lost = true;
        close_requested = true;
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

// A malformed setting is named once on standard error, and the demo goes on.
void warn(const std::string& what) { std::fprintf(stderr, "quorvex: %s\n", what.c_str()); }

// The value of a setting that takes one of two words; `fallback` (with a
// warning) for any other value, and when it is unset or empty.
bool env_choice(const char* name, const char* yes, const char* no, bool fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    if (SDL_strcasecmp(v, yes) == 0) return true;
    if (SDL_strcasecmp(v, no) == 0) return false;
    warn(std::string(name) + "=" + v + " is neither " + yes + " nor " + no + "; ignored");
    return fallback;
}

// The window's multiple of the picture: QUORVEX_SCALE when it fits the
// display, else the largest whole multiple that fits nine tenths of the
// desktop.
int window_scale(int height) {
    SDL_Rect usable, whole;
    const bool have_usable = SDL_GetDisplayUsableBounds(0, &usable) == 0 || SDL_GetDisplayBounds(0, &usable) == 0;
    const bool have_whole = SDL_GetDisplayBounds(0, &whole) == 0;
    if (const char* s = std::getenv("QUORVEX_SCALE"); s && *s) {
        char* end = nullptr;
        const long k = std::strtol(s, &end, 10);
        if (*end != '\0' || k < 1 || k > 64) {
            warn(std::string("QUORVEX_SCALE=") + s + " is not a whole number from 1 to 64; ignored");
        } else if (have_whole && (k * picture_width > whole.w || k * height > whole.h)) {
            const int fits = std::max(1, std::min(whole.w / picture_width, whole.h / height));
            warn(std::string("QUORVEX_SCALE=") + s + " makes a window larger than the " + std::to_string(whole.w) +
                 "x" + std::to_string(whole.h) + " display; using " + std::to_string(fits));
            return fits;
        } else {
            return static_cast<int>(k);
        }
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
// previous frame's) it began, the wall and CPU time spent drawing (start
// to present), presenting, and waiting (present to the next start), and the
// wall time of our own share of presenting: making the window's pixels, up
// to where SDL takes them.
struct frame_trace {
    FILE* file = nullptr;
    bool have_tick = false, have_frame = false;
    uint64_t tick = 0;  // last tick value the counter returned
    uint64_t due = 0, start = 0, present_start = 0, present_end = 0;  // wall ns
    uint64_t cpu_start = 0, cpu_present_start = 0, cpu_present_end = 0;
    uint64_t own_start = 0, own_end = 0;  // wall ns
};
frame_trace trace;

void trace_open() {
    const char* path = std::getenv("QUORVEX_TRACE");
    if (!path || !*path || trace.file) return;
    trace.file = std::fopen(path, "w");
    if (!trace.file) {
        warn(std::string("QUORVEX_TRACE=") + path + ": " + std::strerror(errno) + "; no frame log");
        return;
    }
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
    // SDL's size may be one the window never got.
    int real_w = 0, real_h = 0;
    if (x11::real_size(window, real_w, real_h) && (real_w != w || real_h != h))
        std::fprintf(trace.file, "# the window itself %dx%d\n", real_w, real_h);
    std::fprintf(trace.file,
                 "# tick late_us draw_us draw_cpu_us present_us present_cpu_us wait_us wait_cpu_us own_us\n");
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
                std::fprintf(trace.file, "%llu %llu %llu %llu %llu %llu %llu %llu %llu\n",
                             static_cast<unsigned long long>(trace.tick),
                             static_cast<unsigned long long>((trace.start - trace.due) / 1000),
                             static_cast<unsigned long long>((trace.present_start - trace.start) / 1000),
                             static_cast<unsigned long long>((trace.cpu_present_start - trace.cpu_start) / 1000),
                             static_cast<unsigned long long>((trace.present_end - trace.present_start) / 1000),
                             static_cast<unsigned long long>((trace.cpu_present_end - trace.cpu_present_start) / 1000),
                             static_cast<unsigned long long>((now - trace.present_end) / 1000),
                             static_cast<unsigned long long>((cpu - trace.cpu_present_end) / 1000),
                             static_cast<unsigned long long>((trace.own_end - trace.own_start) / 1000));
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

// Our own share of presenting ends where SDL takes the pixels.
void own_part_done() {
    if (trace.file) trace.own_end = elapsed_ns();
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

// The largest picture of the right shape in an area, centred.
SDL_Rect letterbox(int area_w, int area_h) {
    const double scale = std::min(double(area_w) / picture_width, double(area_h) / picture_height);
    const int w = std::clamp(static_cast<int>(picture_width * scale), 1, area_w);
    const int h = std::clamp(static_cast<int>(picture_height * scale), 1, area_h);
    return {(area_w - w) / 2, (area_h - h) / 2, w, h};
}

// The renderer letterboxes the picture in the size it believes the window
// has; where the window really is smaller, the picture is placed by hand in
// the part that shows. OpenGL counts rows from the bottom of the drawable,
// and SDL turns our rows over with the height it believes.
void place_texture() {
    shown.placed = true;
    int out_w = 0, out_h = 0, real_w = 0, real_h = 0;
    SDL_RendererInfo info;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0 || !x11::real_size(window, real_w, real_h) ||
        real_w <= 0 || real_h <= 0 || (real_w >= out_w && real_h >= out_h) ||
        SDL_GetRendererInfo(renderer, &info) != 0) {
        SDL_RenderSetLogicalSize(renderer, picture_width, picture_height);
        return;
    }
    SDL_Rect place = letterbox(std::min(out_w, real_w), std::min(out_h, real_h));
    if (std::strncmp(info.name, "opengl", 6) == 0) place.y += out_h - std::min(out_h, real_h);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_RenderSetScale(renderer, 1, 1);
    SDL_RenderSetViewport(renderer, &place);
}

void present_texture() {
    if (!shown.placed) place_texture();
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
        own_part_done();
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);  // fills the logical picture, letterboxed
    SDL_RenderPresent(renderer);
}

// Nearest-neighbour scaling into the window surface: the largest picture of
// the right shape, centred, black bars around it. Writing the window's
// millions of pixels is most of what presenting costs, and from one frame to
// the next most of the picture (the black ground, balls that moved a little)
// stays as it was; so the surface is kept as it was shown, and a frame
// rewrites and sends only what changed. Frame pixels are compared and
// rewritten in groups of four: at the usual scale of four a group fills
// whole cache lines of each window row, which stores past the cache write
// best.
constexpr int group = 4;
static_assert(adapter::width % group == 0);

uint32_t group_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The picture's place and the column and row maps, for a new surface or
// window size. The picture goes where the window really is: the surface is
// made in the size SDL believes, which the window may never have got, and
// the server then shows only its top left.
void lay_out(SDL_Surface* s) {
    int area_w = s->w, area_h = s->h, real_w = 0, real_h = 0;
    if (x11::real_size(window, real_w, real_h) && real_w > 0 && real_h > 0) {
        area_w = std::min(area_w, real_w);
        area_h = std::min(area_h, real_h);
    }
    const SDL_Rect place = letterbox(area_w, area_h);
    shown.w = place.w;
    shown.h = place.h;
    shown.left = place.x;
    shown.top = place.y;
    // Each window pixel shows the frame pixel under its centre.
    shown.row.resize(static_cast<size_t>(shown.w));
    for (int c = 0, x = 0; c <= adapter::width; ++c) {
        while (x < shown.w && nearest_source(x, shown.w, adapter::width) < c) ++x;
        shown.first_column[c] = x;
    }
    for (int r = 0, y = 0; r <= adapter::height; ++r) {
        while (y < shown.h && nearest_source(y, shown.h, adapter::height) < r) ++y;
        shown.first_row[r] = y;
    }
    shown.column_width = shown.first_column[1];
    for (int c = 0; c < adapter::width; ++c)
        if (shown.first_column[c + 1] - shown.first_column[c] != shown.column_width) shown.column_width = 0;
    shown.placed = true;
    shown.surface = s;
    shown.pixels = s->pixels;
    shown.surface_w = s->w;
    shown.surface_h = s->h;
    shown.pitch = s->pitch;
}

// Makes the stores of copy_out seen by others.
void stores_done() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Copies n pixels to the window's memory. Where the processor can, the
// stores go past the cache: the X server reads that memory next, and a
// store through the cache would first fetch each line it only overwrites.
void copy_out(uint32_t* to, const uint32_t* from, int n) {
#if defined(__SSE2__)
    int i = 0;
    for (; i < n && (reinterpret_cast<uintptr_t>(to + i) & 15) != 0; ++i) to[i] = from[i];
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    for (; i < n; ++i) to[i] = from[i];
#else
    std::memcpy(to, from, static_cast<size_t>(n) * 4);
#endif
}

// Frame columns [a, b] as window pixels, each K wide, from `to` on.
template <int K>
void widen(uint32_t* to, const uint8_t* src, int a, int b) {
    for (int c = a; c <= b; ++c, to += K) {
        const uint32_t pixel = shown.lut[src[c]];
        for (int k = 0; k < K; ++k) to[k] = pixel;
    }
}

// Writes frame columns [a, b] of frame row r into every window row that
// shows it; the window rectangle written, empty when none shows them.
SDL_Rect write_run(SDL_Surface* s, const uint8_t* src, int r, int a, int b) {
    const int x0 = shown.first_column[a], x1 = shown.first_column[b + 1];
    const int y0 = shown.first_row[r], y1 = shown.first_row[r + 1];
    if (x0 == x1 || y0 == y1) return {0, 0, 0, 0};
    // Made once in a row that stays in the cache, then copied to each window
    // row, so the window's memory is only written.
    uint32_t* made = shown.row.data();
    switch (shown.column_width) {
        case 2: widen<2>(made + x0, src, a, b); break;
        case 3: widen<3>(made + x0, src, a, b); break;
        case 4: widen<4>(made + x0, src, a, b); break;
        case 5: widen<5>(made + x0, src, a, b); break;
        case 6: widen<6>(made + x0, src, a, b); break;
        default:
            for (int c = a; c <= b; ++c) {
                const uint32_t pixel = shown.lut[src[c]];
                for (int x = shown.first_column[c]; x < shown.first_column[c + 1]; ++x) made[x] = pixel;
            }
    }
    auto* first = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(shown.top + y0) * s->pitch +
                  (shown.left + x0) * 4;
    for (int y = y0; y < y1; ++y)
        copy_out(reinterpret_cast<uint32_t*>(first + static_cast<ptrdiff_t>(y - y0) * s->pitch), made + x0, x1 - x0);
    return {shown.left + x0, shown.top + y0, x1 - x0, y1 - y0};
}

void present_surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window);  // made anew after a resize
    if (!s || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0) return;
    if (!shown.placed || s != shown.surface || s->pixels != shown.pixels || s->w != shown.surface_w ||
        s->h != shown.surface_h || s->pitch != shown.pitch) {
        lay_out(s);
        shown.valid = false;
    }
    uint32_t lut[256];
    colour_lookup(s->format, lut);
    if (std::memcmp(lut, shown.lut, sizeof lut) != 0) {
        std::memcpy(shown.lut, lut, sizeof lut);
        shown.valid = false;
    }

    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    const uint8_t* frame = adapter::display_memory;
    if (!shown.valid) {
        const int w = shown.w, h = shown.h, left = shown.left, top = shown.top;
        const SDL_Rect bars[4] = {{0, 0, s->w, top}, {0, top + h, s->w, s->h - top - h},
                                  {0, top, left, h}, {left + w, top, s->w - left - w, h}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_FillRect(s, &bar, SDL_MapRGB(s->format, 0, 0, 0));
        for (int r = 0; r < adapter::height; ++r)
            write_run(s, frame + r * adapter::width, r, 0, adapter::width - 1);
        stores_done();
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        own_part_done();
        SDL_UpdateWindowSurface(window);
        std::memcpy(shown.frame, frame, sizeof shown.frame);
        shown.valid = true;
        return;
    }

    // One rectangle per frame row that changed, from its first changed
    // group to its last.
    SDL_Rect sent[adapter::height];
    int count = 0;
    for (int r = 0; r < adapter::height; ++r) {
        const uint8_t* now = frame + r * adapter::width;
        uint8_t* was = shown.frame + r * adapter::width;
        if (std::memcmp(now, was, adapter::width) == 0) continue;
        bool changed[adapter::width / group + 1];
        for (int g = 0; g < adapter::width / group; ++g)
            changed[g] = group_at(now + g * group) != group_at(was + g * group);
        changed[adapter::width / group] = false;
        int left_edge = -1, right_edge = -1;
        for (int g = 0; g < adapter::width / group;) {
            if (!changed[g]) {
                ++g;
                continue;
            }
            int last = g;
            while (changed[last + 1]) ++last;
            const SDL_Rect done = write_run(s, now, r, g * group, last * group + group - 1);
            g = last + 1;
            if (done.w > 0) {
                if (left_edge < 0) left_edge = done.x;
                right_edge = done.x + done.w;
            }
        }
        std::memcpy(was, now, adapter::width);
        if (left_edge >= 0)
            sent[count++] = {left_edge, shown.top + shown.first_row[r], right_edge - left_edge,
                             shown.first_row[r + 1] - shown.first_row[r]};
    }
    stores_done();
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    own_part_done();
    if (count > 0) SDL_UpdateWindowSurfaceRects(window, sent, count);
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

    picture_height = env_choice("QUORVEX_ASPECT", "on", "off", true) ? corrected_height : adapter::height;
    const int k = window_scale(picture_height);
    // Hidden until a way to draw is settled: trying an OpenGL renderer makes
    // SDL replace the window with a new one.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (env_choice("QUORVEX_FULLSCREEN", "1", "0", false)) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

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
    surface_ready = false;
    shown.valid = false;
    shown.placed = false;
    shown.surface = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    buttons_down = 0;
    reset_mouse();
}

bool display_is_open() { return window && !window_lost && (surface_ready || (renderer && texture && texture_format)); }

std::string display_error() { return last_error; }

void present() {
    if (trace.file) {
        trace.present_start = elapsed_ns();
        trace.cpu_present_start = cpu_ns();
    }
    pump_events();
    if (!display_is_open()) return;

    if (trace.file) trace.own_start = trace.own_end = elapsed_ns();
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

bool frames_paced() { return true; }

}  // namespace platform
