// Makes the program's icon from a recorded frame: a square piece of it in
// the demo's colours, in every size of the desktop's icon theme.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <quorvex/files/bounded_read.h>
#include <quorvex/machine/adapter.h>
#include "datafiles.h"
#include "encoders/png_writer.h"
#include "icon.h"
#include "options.h"
#include "run.h"

using namespace quorvex;
using namespace tools;

namespace {
const char* const usage =
    "usage: quorvex-makeicon FRAMES.raw FOLDER\n"
    "Writes FOLDER/NxN/apps/quorvex.png for N = 16, 24, 32, 48, 64, 128 and 256: the\n"
    "balls of the last frame of FRAMES.raw (quorvex-record --raw), a square piece of\n"
    "it as a 4:3 screen shows it, in the demo's colours.\n";

// Tall enough for a few whole balls, small enough that they still show at 16x16.
constexpr int piece_rows = 120;
// At most the frames of a long recording; only the last is used.
constexpr size_t max_frames_bytes = size_t(adapter::frame_bytes) * 100000;
}  // namespace

// Checks the whole recording before making any folder, then writes the sizes one after another. A
// failure stops at that size and leaves the smaller icons already written in place. Returns 2 for
// a wrong command line and 1 for any other failure.
int main(int argc, char** argv) {
    start_run("quorvex-makeicon");
    command_line line;
    const std::string refused = parse_command_line(argc, argv, 1, {}, 2, "argument", line);
    if (line.help) return put_stdout(usage) ? 0 : 1;
    if (!refused.empty()) {
        say(refused + " (see quorvex-makeicon --help)");
        return 2;
    }
    const std::string& frames_path = line.positional[0];
    const std::string& folder = line.positional[1];
    std::vector<uint8_t> frames;
    bool longer = false;
    std::string error;
    if (!read_bounded(frames_path, max_frames_bytes, frames, longer, error)) {
        say(named(frames_path) + ": " + error);
        return 1;
    }
    if (longer) {
        say(named(frames_path) + ": byte " + std::to_string(max_frames_bytes) + ": longer than " +
            std::to_string(max_frames_bytes / adapter::frame_bytes) + " frames");
        return 1;
    }
    // The byte named is where the incomplete frame starts: with frames of 64000 bytes, a file of
    // 150000 is refused at byte 128000. An empty file is refused at byte 0, which also keeps the
    // pointer to the last frame valid.
    if (frames.empty() || frames.size() % adapter::frame_bytes != 0) {
        say(named(frames_path) + ": byte " + std::to_string(frames.size() - frames.size() % adapter::frame_bytes) +
            ": not whole frames of " + std::to_string(adapter::frame_bytes) + " bytes");
        return 1;
    }
    const uint8_t* last = frames.data() + frames.size() - adapter::frame_bytes;
    const colour_table colours = colour_table_of(make_demo_palette());
    // Chosen once, so that every size shows the same part of the frame.
    const frame_piece piece = square_piece(last, piece_rows);
    for (const int size : icon_sizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::string apps = folder + "/" + name + "/apps";
        std::error_code ec;
        // Folders that already exist are no error, so the tool can run again over its own results.
        std::filesystem::create_directories(apps, ec);
        if (ec) {
            say(named(apps) + ": cannot make the folder: " + ec.message());
            return 1;
        }
        std::vector<uint8_t> png;
        const std::string path = apps + "/quorvex.png";
        // The order matters: write_file runs only when the encoding succeeded, and either call
        // leaves its reason in error. The temporary RGB picture lives until the whole condition is
        // evaluated, so its data pointer holds during the encoding.
        if (!encode_rgb_png(icon_rgb(last, colours, piece, size).data(), size, size, png, error) ||
            !write_file(path, png.data(), png.size(), error)) {
            say(named(path) + ": " + error);
            return 1;
        }
    }
    return 0;
}
