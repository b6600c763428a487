// Runs the demo headless, with scripted input, and records every presented
// frame as raw palette indices, PNG pictures or one animated GIF.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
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
#include "run.h"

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

// Exit statuses, as in the man page.
constexpr int failed_status = 1, usage_status = 2;

int fail(const std::string& message) {
    say(message);
    return failed_status;
}
int fail_usage(const std::string& message) {
    say(message + " (see quorvex-record --help)");
    return usage_status;
}

palettetype uploaded_palette() {
    palettetype p{};
    for (int i = 0; i < 256; ++i)
        p.colour[i].init(adapter::dac_level(i, 0), adapter::dac_level(i, 1), adapter::dac_level(i, 2));
    return p;
}

// The frame files of a --png run already in the folder, which the run
// would replace.
std::vector<std::string> frames_there(const std::string& folder, long frames) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        long n = -1;
        char tail = 0;
        if (name.size() >= 14 && std::sscanf(name.c_str(), "frame%ld.pn%c", &n, &tail) == 2 && tail == 'g' &&
            n >= 0 && n < frames && png_frames::frame_name(n) == name)
            names.push_back(folder + "/" + name);
    }
    return names;
}

int record(int argc, char** argv) {
    command_line line;
    const std::string refused = parse_command_line(
        argc, argv, 1, {{"--frames", 1}, {"--input", 1}, {"--raw", 1}, {"--png", 1}, {"--gif", 1}, {"--scale", 1}},
        0, "argument", line);
    if (line.help) return put_stdout(usage) ? 0 : failed_status;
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

    if (!png_dir.empty()) {
        std::error_code ec;
        const auto kind = std::filesystem::status(png_dir, ec).type();
        if (kind == std::filesystem::file_type::not_found) return fail(named(png_dir) + ": no such folder (make it first)");
        if (kind != std::filesystem::file_type::directory) return fail(named(png_dir) + ": is not a folder");
    }
    // Nothing the run reads may be written: the script, and the demo's
    // data files where it will find them.
    const std::string shape_path = data_file(shape_file_name), palette_path = data_file(palette_file_name);
    const std::vector<std::string> outputs =
        png_dir.empty() ? std::vector<std::string>{!raw.empty() ? raw : gif} : frames_there(png_dir, frames);
    if (std::string clash = outputs_apart({input, shape_path, palette_path}, outputs); !clash.empty())
        return fail_usage(clash);

    std::vector<headless::frame_input> script;
    if (line.has("--input")) {
        std::vector<uint8_t> text;
        bool longer = false;
        std::string error;
        if (!read_bounded(input, max_script_bytes, text, longer, error)) return fail(named(input) + ": " + error);
        if (longer) return fail(named(input) + ": longer than " + std::to_string(max_script_bytes) + " bytes");
        if (long at = long_line(text))
            return fail(named(input) + ": line " + std::to_string(at) + ": longer than " +
                        std::to_string(max_script_line) + " bytes");
        if (!headless::parse_script(std::string(text.begin(), text.end()), script, error))
            return fail(named(input) + ": " + error);
    }

    // Pictures of an all-black colour table are no use: insist on the palette.
    if (!png_dir.empty() || !gif.empty()) {
        std::vector<uint8_t> bytes;
        bool longer = false;
        std::string error;
        if (!read_bounded(palette_path, palette_file_bytes, bytes, longer, error))
            return fail(named(palette_path) + ": " + error);
        if (bytes.size() < palette_file_bytes)
            return fail(named(palette_path) + ": byte " + std::to_string(bytes.size()) +
                        ": cut short: a palette file holds " + std::to_string(palette_file_bytes) + " bytes");
        if (longer)
            say("note: " + named(palette_path) + ": longer than " + std::to_string(palette_file_bytes) +
                " bytes; the first " + std::to_string(palette_file_bytes) + " are the palette");
    }

    // Every format is written frame by frame as the demo presents them:
    // memory stays the same however long the run. A path that cannot be
    // written stops the run before it starts; the output itself is opened
    // with the first frame, once the demo has its data. The first failure
    // ends the run after the frame being drawn.
    const std::string& out_path = !raw.empty() ? raw : !gif.empty() ? gif : png_dir;
    output out;
    gif_writer animation;
    png_frames pictures;
    std::string error;
    if (png_dir.empty() && !check_output(out_path, error)) return fail(named(out_path) + ": " + error);
    auto open_output = [&] {
        if (!png_dir.empty()) return pictures.open(png_dir, error);
        return out.open(out_path, error) && (gif.empty() || animation.open(out.file(), int(scale), true, error));
    };
    long written = 0;
    headless::frame_sink sink = [&](const uint8_t* frame) {
        if (!error.empty()) return;
        bool ok = written > 0 || open_output();
        if (ok && !raw.empty()) {
            ok = out.write(frame, adapter::frame_bytes, error);
        } else if (ok && !png_dir.empty()) {
            ok = pictures.add(written, frame, uploaded_palette(), int(scale), error);  // the error names the frame
        } else if (ok) {
            // Each presented frame is one tick of the headless clock.
            ok = animation.add(frame, uploaded_palette(), tick_frame_delay(written), error);
        }
        if (!ok) headless::end_run();
        ++written;
    };

    headless::start(std::move(script), frames, sink);
    const int status = quorvex_main();
    // On any failure the outputs are abandoned: a regular file keeps its
    // old contents, and no temporary is left.
    if (!error.empty()) return fail((png_dir.empty() ? named(out_path) + ": " : std::string()) + error);
    if (status != 0) return failed_status;  // the demo has said why
    if (written == 0) return fail("no frame recorded (--frames 0, or a key before the first frame): nothing is written");
    if (!png_dir.empty()) {
        if (!pictures.commit(written, error)) return fail(error);
        return 0;
    }
    if ((!gif.empty() && !animation.finish(error)) || !out.commit(error)) return fail(named(out_path) + ": " + error);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    start_run("quorvex-record");
    try {
        return record(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::system_error& e) {
        return fail(std::string("cannot go on: ") + e.what());
    }
}
