// Runs the demo headless, with scripted input, and records every presented
// frame as raw palette indices, PNG pictures or one animated GIF.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "app/quorvex.h"
#include "gif_writer.h"
#include "files/files.h"
#include "machine/adapter.h"
#include "options.h"
#include "platform/headless.h"
#include "png_writer.h"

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
        errno = 0;
        auto text = read_file(input.c_str());
        if (!text) return fail(input + ": cannot read file: " + std::strerror(errno ? errno : EIO));
        std::string error;
        if (!headless::parse_script(std::string(text->begin(), text->end()), script, error))
            return fail(input + ": " + error);
    }

    if (!png_dir.empty() && !std::filesystem::is_directory(png_dir))
        return fail(png_dir + ": no such folder (make it first)");
    // Pictures of an all-black colour table are no use: insist on the palette.
    if (!png_dir.empty() || !gif.empty()) {
        const std::string path = data_file(palette_file_name);
        errno = 0;
        auto bytes = read_file(path.c_str());
        if (!bytes) return fail(path + ": cannot read file: " + std::strerror(errno ? errno : ENOENT));
        if (bytes->size() < palette_file_bytes)
            return fail(path + ": byte " + std::to_string(bytes->size()) + ": cut short: a palette file holds " +
                        std::to_string(palette_file_bytes) + " bytes");
    }

    std::vector<uint8_t> raw_frames;
    std::string png_error, gif_error;
    gif_writer animation;
    if (!gif.empty() && !animation.open(int(scale), true, gif_error)) return fail(gif + ": " + gif_error);
    long written = 0;
    headless::frame_sink sink = [&](const uint8_t* frame) {
        if (!raw.empty()) {
            raw_frames.insert(raw_frames.end(), frame, frame + adapter::frame_bytes);
        } else if (!png_dir.empty() && png_error.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame%05ld.png", written);
            if (!write_frame_png(png_dir + name, frame, uploaded_palette(), int(scale), true, png_error))
                png_error = png_dir + name + ": " + png_error;
        } else if (!gif.empty() && gif_error.empty()) {
            // Each presented frame is one tick of the headless clock.
            animation.add(frame, uploaded_palette(), tick_frame_delay(written), gif_error);
        }
        ++written;
    };

    headless::start(std::move(script), frames, sink);
    int status = quorvex_main();
    if (!png_error.empty()) return fail(png_error);
    if (!gif.empty() && status == 0) {
        if (gif_error.empty()) animation.save(gif, gif_error);
        if (!gif_error.empty()) return fail(gif + ": " + gif_error);
    }
    if (status != 0) return status;  // the demo has said why; no file is written
    if (!raw.empty() && !write_file_atomically(raw.c_str(), raw_frames.data(), raw_frames.size()))
        return fail(raw + ": cannot write file");
    return 0;
}
