// Runs the demo headless, with scripted input, and records every presented
// frame as raw palette indices, PNG pictures or one animated GIF.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "app/quorvex.h"
#include "gif_writer.h"
#include "machine/adapter.h"
#include "files/files.h"
#include "platform/headless.h"
#include "png_writer.h"

namespace {
const char* usage =
    "usage: quorvex-record --frames N [--input FILE] (--raw OUT.raw | --png DIR | --gif OUT.gif) [--scale N]\n"
    "Runs the demo without a window. SPHERE2.S3D and basics.plt are looked for in the\n"
    "current folder, then in $QUORVEX_DATA, then in the installed data folder.\n"
    "  --frames N    stop after N frames (a key is pressed then)\n"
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

palettetype uploaded_palette() {
    palettetype p{};
    for (int i = 0; i < 256; ++i)
        p.colour[i].init(adapter::dac_level(i, 0), adapter::dac_level(i, 1), adapter::dac_level(i, 2));
    return p;
}
}  // namespace

int main(int argc, char** argv) {
    long frames = -1;
    long scale = 0;
    std::string input, raw, png_dir, gif;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--frames") {
            const char* v = value("--frames");
            char* end = nullptr;
            if (!v) return fail("--frames needs a number");
            errno = 0;
            frames = std::strtol(v, &end, 10);
            if (*v == '\0' || *end != '\0' || errno || frames < 0) return fail(std::string("--frames: not a frame count: ") + v);
        } else if (arg == "--input") {
            const char* v = value("--input");
            if (!v) return fail("--input needs a file");
            input = v;
        } else if (arg == "--raw") {
            const char* v = value("--raw");
            if (!v) return fail("--raw needs a file");
            raw = v;
        } else if (arg == "--png") {
            const char* v = value("--png");
            if (!v) return fail("--png needs a folder");
            png_dir = v;
        } else if (arg == "--gif") {
            const char* v = value("--gif");
            if (!v) return fail("--gif needs a file");
            gif = v;
        } else if (arg == "--scale") {
            const char* v = value("--scale");
            char* end = nullptr;
            if (!v) return fail("--scale needs a number");
            errno = 0;
            scale = std::strtol(v, &end, 10);
            if (*v == '\0' || *end != '\0' || errno || scale < 1 || scale > 16)
                return fail(std::string("--scale: not a scale from 1 to 16: ") + v);
        } else {
            return fail("unknown argument \"" + arg + "\" (see --help)");
        }
    }
    if (frames < 0) return fail("--frames N is required (see --help)");
    if (int(!raw.empty()) + int(!png_dir.empty()) + int(!gif.empty()) != 1)
        return fail("give exactly one of --raw OUT.raw, --png DIR and --gif OUT.gif");
    if (scale != 0 && !raw.empty()) return fail("--scale applies to --png and --gif, not to --raw");
    if (scale == 0) scale = 1;

    std::vector<headless::frame_input> script;
    if (!input.empty()) {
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
