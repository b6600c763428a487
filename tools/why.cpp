/*
 * Explains one pixel of a drawn frame, as text or as JSON, from what the observer recorded and the
 * frame's own planes. Both reports give the pixel's colour and depth, the count of plates by fate,
 * and then the plates tested at that pixel in the order the history gives them. Each touch holds
 * an index into the observer's plate list, so history and list must come from the same observer. A
 * separate parser turns "X,Y" into the coordinates, and its range check matters because the
 * reports index the planes without one.
 */
#include "why.h"

#include <cstdio>
#include <cstdlib>
#include <quorvex/files/bounded_read.h>

namespace tools {

namespace {
// "1536 plates: 840 wrote pixels, 690 won none, 6 off screen, 0 too few corners".
std::string fates_text(const frame_observer& seen) {
    const auto counts = seen.fate_counts();
    std::string text = std::to_string(seen.plates().size()) + " plates:";
    // The fates run in enum order, and the comma goes before every entry but the first.
    for (int f = 0; f < plate_fate_count; ++f)
        text += std::string(f ? "," : "") + " " + std::to_string(counts[size_t(f)]) + " " + fate_name(plate_fate(f));
    return text;
}

uint16_t depth_at(const frame_planes& frame, int x, int y) {
    const int32_t p = pixel_at(x, y);
    // The depth is split over two byte planes: a high byte of 1 and a low byte of 2 give 258.
    return static_cast<uint16_t>(frame.high[p] << 8 | frame.low[p]);
}
}  // namespace

std::string history_text(const frame_observer& seen, const frame_planes& frame, int x, int y,
                         const std::string& where) {
    const uint16_t depth = depth_at(frame, x, y);
    std::string text = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") in " + where + ": colour " +
                       std::to_string(frame.colour[pixel_at(x, y)]) + ", depth " +
                       (depth == 65535 ? std::string("65535 (nothing drawn)") : std::to_string(depth)) + "\n";
    text += "the frame: " + fates_text(seen) + "\n";
    const std::vector<pixel_touch> history = seen.history_at(x, y);
    // Returns before the table heading, so a pixel no plate reached gets a sentence, not an empty
    // table.
    if (history.empty()) return text + "no plate was tested there\n";
    text += "   #  ball  plate  colour  depth    met  result\n";
    char line[160];
    for (size_t n = 0; n < history.size(); ++n) {
        const pixel_touch& t = history[n];
        const observed_plate& p = seen.plates()[t.plate];
        // The number shown counts from 1. A touch that did not win is called an equal-depth loss
        // when the depth it met is the same as its own.
        std::snprintf(line, sizeof line, "%4zu  %4d  %5d  %6d  %5u  %5u  %s\n", n + 1, int(p.ball), int(p.plate),
                      int(p.colour), unsigned(t.depth), unsigned(t.met),
                      t.won              ? "won"
                      : t.met == t.depth ? "lost (equal depth: the first drawn keeps it)"
                                         : "lost");
        text += line;
    }
    return text;
}

std::string history_json(const frame_observer& seen, const frame_planes& frame, int x, int y, long frame_number) {
    std::string json = "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y);
    // A negative frame number leaves the "frame" key out altogether.
    if (frame_number >= 0) json += ", \"frame\": " + std::to_string(frame_number);
    json += ", \"colour\": " + std::to_string(frame.colour[pixel_at(x, y)]) +
            ", \"depth\": " + std::to_string(depth_at(frame, x, y)) + ", \"plates\": {";
    const auto counts = seen.fate_counts();
    for (int f = 0; f < plate_fate_count; ++f)
        json += std::string(f ? ", " : "") + "\"" + fate_word(plate_fate(f)) +
                "\": " + std::to_string(counts[size_t(f)]);
    json += "}, \"touches\": [";
    const std::vector<pixel_touch> history = seen.history_at(x, y);
    for (size_t n = 0; n < history.size(); ++n) {
        const pixel_touch& t = history[n];
        const observed_plate& p = seen.plates()[t.plate];
        json += std::string(n ? ", " : "") + "{\"ball\": " + std::to_string(p.ball) +
                ", \"plate\": " + std::to_string(p.plate) + ", \"colour\": " + std::to_string(p.colour) +
                ", \"depth\": " + std::to_string(t.depth) + ", \"met\": " + std::to_string(t.met) +
                ", \"won\": " + (t.won ? "true" : "false") + "}";
    }
    return json + "]}\n";
}

// An empty result means success; otherwise it is the message to show. On failure x may already
// have been overwritten, so neither coordinate should be used then.
std::string pixel_from_text(const std::string& text, int& x, int& y) {
    const size_t comma = text.find(',');
    auto whole = [](const std::string& s, int high, int& out) {
        // Only digits pass, so signs, spaces and a second comma are refused. Four digits at most
        // keep atoi well within int, and the range is tested afterwards.
        if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::atoi(s.c_str());
        return out <= high;
    };
    if (comma == std::string::npos || !whole(text.substr(0, comma), screen_width - 1, x) ||
        !whole(text.substr(comma + 1), screen_height - 1, y)) {
        // Appended piece by piece: GCC 12 at -O3 takes "literal" + string for an overlapping copy (-Wrestrict).
        std::string message(1, '"');
        message += quorvex::shown(text);
        message += "\" is not a pixel X,Y (X 0 to " + std::to_string(screen_width - 1) + ", Y 0 to " +
                   std::to_string(screen_height - 1) + ")";
        return message;
    }
    return "";
}

}  // namespace tools
