#include "platform/headless/headless.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <quorvex/machine/adapter.h>

using namespace quorvex;

namespace headless {
namespace {
std::vector<frame_input> script;
long max_frames = -1;
frame_sink sink;
bool refuse = false;
bool display_open = false;
long presented = 0;
int opened = 0, closed = 0;
bool mouse_reset = false;  // motion is scripted only after the driver reset
bool motion_read = false;  // this frame's motion has been read
int keys_queued = 0;
uint16_t tick = 0;

const frame_input* current() {
    return presented < static_cast<long>(script.size()) ? &script[static_cast<size_t>(presented)] : nullptr;
}

// Queues the keys that wait before the frame about to run.
void begin_frame() {
    motion_read = false;
    const frame_input* in = current();
    if (in && in->key) ++keys_queued;
    if (max_frames >= 0 && presented == max_frames) ++keys_queued;
}
}  // namespace

void start(std::vector<frame_input> s, long frames, frame_sink k) {
    script = std::move(s);
    max_frames = frames;
    sink = std::move(k);
    display_open = false;
    presented = 0;
    opened = closed = 0;
    mouse_reset = false;
    keys_queued = 0;
    tick = 0;
    begin_frame();
}

void end_run() { ++keys_queued; }
void refuse_display(bool r) { refuse = r; }
int displays_opened() { return opened; }
int displays_closed() { return closed; }

// The script is read as the desktop's streams read words and decimal
// numbers (whitespace of the C locale, an optional sign, digits), without
// the streams themselves: they would be most of the web edition's program.
namespace {
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One line, read from the left.
struct line_reader {
    std::string_view rest;

    void skip_space() {
        while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    }
    // The next word; empty at the end of the line.
    std::string_view word() {
        skip_space();
        size_t n = 0;
        while (n < rest.size() && !is_space(rest[n])) ++n;
        const std::string_view w = rest.substr(0, n);
        rest.remove_prefix(n);
        return w;
    }
    // A decimal number from here on; false when there is none or it does
    // not fit 64 bits. Reading stops at the first character after the digits.
    bool number(int64_t& value) {
        skip_space();
        size_t n = 0;
        if (n < rest.size() && (rest[n] == '+' || rest[n] == '-')) ++n;
        const size_t digits_from = n;
        while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
        if (n == digits_from) return false;
        const char* first = rest.data() + (rest[0] == '+' ? 1 : 0);
        const auto [end, fault] = std::from_chars(first, rest.data() + n, value);
        if (fault != std::errc() || end != rest.data() + n) return false;
        rest.remove_prefix(n);
        return true;
    }
};
}  // namespace

bool parse_script(const std::string& text, std::vector<frame_input>& out, std::string& error) {
    out.clear();
    int number = 0;
    for (size_t from = 0; from < text.size();) {
        const size_t newline = std::min(text.find('\n', from), text.size());
        std::string_view line(text.data() + from, newline - from);
        from = newline + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line_reader fields{line};
        const std::string_view first = fields.word();
        if (first.empty()) {
            error = "line " + std::to_string(number) + ": empty line";
            return false;
        }
        frame_input in;
        if (first == "key") {
            in.key = true;
        } else {
            int64_t b, dx, dy;
            line_reader button{first};
            if (!button.number(b) || !button.rest.empty() || !fields.number(dx) || !fields.number(dy)) {
                error = "line " + std::to_string(number) + ": expected \"BUTTONS DX DY\" or \"key\"";
                return false;
            }
            if (b < 0 || b > 255 || dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767) {
                error = "line " + std::to_string(number) + ": value out of range";
                return false;
            }
            in.buttons = static_cast<uint8_t>(b);
            in.dx = static_cast<int16_t>(dx);
            in.dy = static_cast<int16_t>(dy);
        }
        if (const std::string_view rest = fields.word(); !rest.empty()) {
            error = "line " + std::to_string(number) + ": unexpected \"" + std::string(rest) + "\"";
            return false;
        }
        out.push_back(in);
    }
    return true;
}

namespace scripted {

bool open_display() {
    if (refuse) return false;
    if (!display_open) ++opened;
    display_open = true;
    return true;
}

void close_display() {
    if (display_open) ++closed;
    display_open = false;
}

bool display_is_open() { return display_open; }
std::string display_error() { return refuse ? "no display available (headless run without a display)" : ""; }
void present() {
    if (!display_open) return;
    if (sink) sink(adapter::display_memory);
    ++presented;
    begin_frame();
}

void reset_mouse() {
    mouse_reset = true;
    motion_read = false;
}

void read_mouse_motion(int16_t& dx, int16_t& dy) {
    dx = dy = 0;
    const frame_input* in = current();
    if (!mouse_reset || motion_read || !in) return;
    motion_read = true;
    dx = in->dx;
    dy = in->dy;
}

uint8_t read_mouse_buttons() {
    const frame_input* in = current();
    return in ? in->buttons : 0;
}

bool key_waiting() { return keys_queued > 0; }

int take_key() {
    if (keys_queued == 0) return 0;
    --keys_queued;
    return 13;
}

uint16_t ticks() { return tick; }
void wait_for_tick() { ++tick; }

}  // namespace scripted
}  // namespace headless
