// Runs the demo headless, with scripted input, and records every presented
// frame as raw palette indices, PNG pictures or one animated GIF.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "app/quorvex.h"
#include "encoders/gif_writer.h"
#include <quorvex/files/bounded_read.h>
#include <quorvex/files/output_file.h>
#include <quorvex/machine/adapter.h>
#include "options.h"
#include "platform/headless/headless.h"
#include "png_frames.h"

using namespace quorvex;
using namespace tools;
using namespace app;

namespace {
const char* usage =
    "usage: quorvex-record --frames N [--input FILE] (--raw OUT.raw | --png DIR | --gif OUT.gif) [--scale N]\n"
    "Runs the demo without a window. SPHERE2.S3D and basics.plt are looked for in the\n"
    "current folder, then in $QUORVEX_DATA, then in the installed data folder.\n"
    "  --frames N    stop after N frames, 0 to 2147483647 (a key is pressed then)\n"
    "  --input FILE  one line per frame: \"BUTTONS DX DY\", or \"key\" to press a key\n"
    "  --raw OUT     write every frame as 64000 palette-index bytes, back to back\n"
    "  --png DIR     write DIR/frame00000.png ... with the palette applied, 4:3;\n"
    "                DIR must exist\n"
    "  --gif OUT     write one looping animated GIF at the demo's pace (18.2 frames\n"
    "                a second), colours from the uploaded colour table, 4:3\n"
    "  --scale N     pictures N times 320x240 (1 to 16, default 1; --png and --gif)\n";

// Bounds on an input script: a line is a few numbers, one line a frame.
constexpr size_t max_script_bytes = size_t(64) << 20;
constexpr size_t max_script_line = 4096;

// The first line (from 1) longer than max_script_line, or 0.
long long_line(const std::vector<uint8_t>& text) {
    long line = 1;
    size_t length = 0;
    for (uint8_t c : text) {
        if (c == '\n') {
            ++line;
            length = 0;
        } else if (++length > max_script_line) {
            return line;
        }
    }
    return 0;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "quorvex-record: %s\n", message.c_str());
    return 2;
}
int fail_usage(const std::string& message) { return fail(message + " (see quorvex-record --help)"); }

palettetype uploaded_palette() {
    palettetype p{};
    for (int i = 0; i < 256; ++i)
        p.colour[i].init(adapter::dac_level(i, 0), adapter::dac_level(i, 1), adapter::dac_level(i, 2));
    return p;
}
}  // namespace

int main(int argc, char** argv) {
    command_line line;
    const std::string refused = parse_command_line(
        argc, argv, 1, {{"--frames", 1}, {"--input", 1}, {"--raw", 1}, {"--png", 1}, {"--gif", 1}, {"--scale", 1}},
        0, "argument", line);
    if (line.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (!refused.empty()) return fail_usage(refused);
    long frames = 0, scale = 1;
    if (!line.has("--frames")) return fail_usage("--frames N is required");
    if (std::string r = whole_number(line, "--frames", 0, 2147483647, frames); !r.empty()) return fail_usage(r);
    if (std::string r = whole_number(line, "--scale", 1, 16, scale); !r.empty()) return fail_usage(r);
    auto given = [&](const char* name) { return line.has(name) ? line.value(name) : std::string(); };
    const std::string input = given("--input"), raw = given("--raw"), png_dir = given("--png"), gif = given("--gif");
    if (int(line.has("--raw")) + int(line.has("--png")) + int(line.has("--gif")) != 1)
        return fail_usage("give exactly one of --raw OUT.raw, --png DIR and --gif OUT.gif");
    if (line.has("--scale") && line.has("--raw")) return fail_usage("--scale applies to --png and --gif, not to --raw");

    std::vector<headless::frame_input> script;
    if (line.has("--input")) {
        std::vector<uint8_t> text;
        bool longer = false;
        std::string error;
        if (!read_bounded(input, max_script_bytes, text, longer, error)) return fail(input + ": " + error);
        if (longer) return fail(input + ": longer than " + std::to_string(max_script_bytes) + " bytes");
        if (long at = long_line(text))
            return fail(input + ": line " + std::to_string(at) + ": longer than " + std::to_string(max_script_line) +
                        " bytes");
        if (!headless::parse_script(std::string(text.begin(), text.end()), script, error))
            return fail(input + ": " + error);
    }

    if (!png_dir.empty() && !std::filesystem::is_directory(png_dir))
        return fail(png_dir + ": no such folder (make it first)");
    // Pictures of an all-black colour table are no use: insist on the palette.
    if (!png_dir.empty() || !gif.empty()) {
        const std::string path = data_file(palette_file_name);
        std::vector<uint8_t> bytes;
        bool longer = false;
        std::string error;
        if (!read_bounded(path, palette_file_bytes, bytes, longer, error)) return fail(path + ": " + error);
        if (bytes.size() < palette_file_bytes)
            return fail(path + ": byte " + std::to_string(bytes.size()) + ": cut short: a palette file holds " +
                        std::to_string(palette_file_bytes) + " bytes");
        if (longer)
            std::fprintf(stderr, "quorvex-record: note: %s: longer than %zu bytes; the first %zu are the palette\n",
                         path.c_str(), palette_file_bytes, palette_file_bytes);
    }

    // Every format is written frame by frame as the demo presents them:
    // memory stays the same however long the run. A path that cannot be
    // written stops the run before it starts; the output itself is opened
    // with the first frame, once the demo has its data.
    const std::string& out_path = !raw.empty() ? raw : !gif.empty() ? gif : png_dir;
    output_file out;
    gif_writer animation;
    png_frames pictures;
    std::string error;
    if (png_dir.empty() && !check_output(out_path, error)) return fail(out_path + ": " + error);
    auto open_output = [&] {
        if (!png_dir.empty()) return pictures.open(png_dir, error);
        return out.open(out_path, error) && (gif.empty() || animation.open(out, int(scale), true, error));
    };
    long written = 0;
    headless::frame_sink sink = [&](const uint8_t* frame) {
        if (!error.empty() || (written == 0 && !open_output())) return;
        if (!raw.empty()) {
            out.write(frame, adapter::frame_bytes, error);
        } else if (!png_dir.empty()) {
            pictures.add(written, frame, uploaded_palette(), int(scale), error);  // the error names the frame
        } else {
            // Each presented frame is one tick of the headless clock.
            animation.add(frame, uploaded_palette(), tick_frame_delay(written), error);
        }
        ++written;
    };

    headless::start(std::move(script), frames, sink);
    const int status = quorvex_main();
    // On any failure the outputs are abandoned: a regular file keeps its
    // old contents, and no temporary is left.
    if (!error.empty()) return fail(out_path + ": " + error);
    if (status != 0) return status;  // the demo has said why
    if (written == 0) return fail("no frame recorded (--frames 0, or a key before the first frame): nothing is written");
    if (!png_dir.empty()) {
        if (!pictures.commit(written, error)) return fail(error);
        return 0;
    }
    if ((!gif.empty() && !animation.finish(error)) || !out.commit(error)) return fail(out_path + ": " + error);
    return 0;
}
