/*
 * Plays a scripted run of the platform without a window. The count of presented frames doubles as
 * the index into the script, so each present hands display memory to the sink and moves mouse and
 * key input on to the next entry. Call start first: it resets this shared state and queues the
 * first frame's key. Time passes only through wait_for_tick, which makes runs repeatable.
 */
#include "platform/headless.h"

#include <sstream>
#include "machine/adapter.h"

namespace headless {
namespace {
std::vector<frame_input> script;
long max_frames = -1;
frame_sink sink;
// Not reset by start, so a refusal carries over into the next run.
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
    // Equality queues this extra key once: with a limit of 2 it arrives after the second present,
    // on top of any scripted key. A negative limit never matches.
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
    // Must come last, as it reads the script and count set above and adds to keys_queued.
    begin_frame();
}

void refuse_display(bool r) { refuse = r; }
int displays_opened() { return opened; }
int displays_closed() { return closed; }

// On failure, out keeps the entries parsed before the bad line.
bool parse_script(const std::string& text, std::vector<frame_input>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    out.clear();
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first)) {
            error = "line " + std::to_string(number) + ": empty line";
            return false;
        }
        frame_input in;
        std::string rest;
        if (first == "key") {
            in.key = true;
        } else {
            long b, dx, dy;
            std::istringstream bstream(first);
            // The eof test makes the whole first word a number, so "1,2" fails rather than reading
            // as 1.
            if (!(bstream >> b) || !bstream.eof() || !(fields >> dx >> dy)) {
                error = "line " + std::to_string(number) + ": expected \"BUTTONS DX DY\" or \"key\"";
                return false;
            }
            // Checked while still long, since the casts below would silently change larger values.
            if (b < 0 || b > 255 || dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767) {
                error = "line " + std::to_string(number) + ": value out of range";
                return false;
            }
            in.buttons = static_cast<uint8_t>(b);
            in.dx = static_cast<int16_t>(dx);
            in.dy = static_cast<int16_t>(dy);
        }
        if (fields >> rest) {
            error = "line " + std::to_string(number) + ": unexpected \"" + rest + "\"";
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
    // Advance only after the sink has run, then queue the key of the new frame.
    ++presented;
    begin_frame();
}

void reset_mouse() {
    mouse_reset = true;
    motion_read = false;
}

// Motion is handed out once per frame: a dx of 5 reads as 5, then 0 until the next present or
// mouse reset.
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
// Steps without sleeping; the counter wraps from 65535 to 0.
void wait_for_tick() { ++tick; }

}  // namespace scripted
}  // namespace headless
