// Opt-in frame timing log, QUORVEX_TRACE=FILE. A frame begins when the tick
// counter first reads a new value; one line per finished frame gives the tick
// it began in, how long after the start of its due tick (the one after the
// previous frame's) it began, the wall and CPU time spent drawing (start
// to present), presenting, and waiting (present to the next start), and the
// wall time of our own share of presenting: making the window's pixels, up
// to where SDL takes them.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include <quorvex/files/output_file.h>

#include <quorvex/machine/tick_clock.h>
#include "platform/real_clock.h"
#include "platform/settings.h"
#include "platform/sdl/sdl_parts.h"
#include "platform/sdl/x11_window.h"

using namespace quorvex;

namespace platform::sdl {

namespace {

struct frame_trace {
    bool on = false;
    bool have_tick = false, have_frame = false;
    uint64_t tick = 0;                                                // last tick value the counter returned
    uint64_t due = 0, start = 0, present_start = 0, present_end = 0;  // wall ns
    uint64_t cpu_start = 0, cpu_present_start = 0, cpu_present_end = 0;
    uint64_t own_start = 0, own_end = 0;  // wall ns
};
frame_trace trace;
// The log, read while it grows: written in place by the tools' writer.
output_file log_file;
std::string log_path;

// One piece of the log; a write that fails is named once and ends it.
void put(const char* format, ...) {
    if (!trace.on) return;
    char line[512];
    va_list values;
    va_start(values, format);
    const int length = std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    std::string error;
    if (length > 0 && !log_file.write(line, std::min(size_t(length), sizeof line - 1), error)) {
        refuse_setting("QUORVEX_TRACE", log_path, ": " + error, "the frame log stops");
        trace.on = false;
    }
}

}  // namespace

void trace_open() {
    const std::string path = text_setting("QUORVEX_TRACE");
    if (path.empty() || trace.on) return;
    // Never a file the demo reads, nor a name it looks for one by.
    if (const std::string read = run_input_named(path); !read.empty()) {
        refuse_setting("QUORVEX_TRACE", path, ": is the data file " + read + ", which the demo reads", "no frame log");
        return;
    }
    std::string error;
    if (!log_file.open_in_place(path, error)) {
        refuse_setting("QUORVEX_TRACE", path, ": " + error, "no frame log");
        return;
    }
    log_path = path;
    trace.on = true;
    int w = 0, h = 0;
    SDL_RendererInfo info{};
    if (surface_in_use()) {
        SDL_GetWindowSizeInPixels(window, &w, &h);
        put("# window surface %dx%d\n", w, h);
    } else if (SDL_GetRendererInfo(renderer, &info) == 0) {
        SDL_GetRendererOutputSize(renderer, &w, &h);
        put("# renderer %s %dx%d vsync %d\n", info.name, w, h, (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0);
    }
    // SDL's size may be one the window never got.
    int real_w = 0, real_h = 0;
    if (x11::real_size(window, real_w, real_h) && (real_w != w || real_h != h))
        put("# the window itself %dx%d\n", real_w, real_h);
    put("# tick late_us draw_us draw_cpu_us present_us present_cpu_us wait_us wait_cpu_us own_us\n");
}

void trace_close() {
    std::string error;
    if (trace.on && !log_file.commit(error))
        refuse_setting("QUORVEX_TRACE", log_path, ": " + error, "the frame log stops");
    log_file.abandon();
    trace = frame_trace{};
}

void trace_tick(uint64_t t, uint64_t now) {
    if (!trace.on) return;
    if (!trace.have_tick || t != trace.tick) {
        if (trace.have_tick) {
            const uint64_t cpu = real_clock::cpu_ns();
            if (trace.have_frame && trace.present_end >= trace.start)
                put("%llu %llu %llu %llu %llu %llu %llu %llu %llu\n", static_cast<unsigned long long>(trace.tick),
                    static_cast<unsigned long long>((trace.start - trace.due) / 1000),
                    static_cast<unsigned long long>((trace.present_start - trace.start) / 1000),
                    static_cast<unsigned long long>((trace.cpu_present_start - trace.cpu_start) / 1000),
                    static_cast<unsigned long long>((trace.present_end - trace.present_start) / 1000),
                    static_cast<unsigned long long>((trace.cpu_present_end - trace.cpu_present_start) / 1000),
                    static_cast<unsigned long long>((now - trace.present_end) / 1000),
                    static_cast<unsigned long long>((cpu - trace.cpu_present_end) / 1000),
                    static_cast<unsigned long long>((trace.own_end - trace.own_start) / 1000));
            // The frame was due when the tick after the previous one began.
            trace.due = tick_clock::tick_start(trace.tick + 1, real_clock::ns_per_s);
            trace.start = now;
            trace.cpu_start = cpu;
            trace.have_frame = true;
        }
        trace.tick = t;
        trace.have_tick = true;
    }
}

void trace_present_begins() {
    if (!trace.on) return;
    trace.present_start = real_clock::elapsed_ns();
    trace.cpu_present_start = real_clock::cpu_ns();
}

void trace_own_part_begins() {
    if (trace.on) trace.own_start = trace.own_end = real_clock::elapsed_ns();
}

void own_part_done() {
    if (trace.on) trace.own_end = real_clock::elapsed_ns();
}

void trace_present_ends() {
    if (!trace.on) return;
    trace.present_end = real_clock::elapsed_ns();
    trace.cpu_present_end = real_clock::cpu_ns();
}

}  // namespace platform::sdl
