// Runs the demo headless, with scripted input, and records every presented
// frame as raw palette indices, PNG pictures or one animated GIF.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <string>
#include <vector>
#include "app/inside.h"
#include "app/quorvex.h"
#include <quorvex/files/bounded_read.h>
#include <quorvex/files/output_file.h>
#include <quorvex/machine/adapter.h>
#include "options.h"
#include "platform/headless/headless.h"
#include "platform/program.h"
#include "recording.h"
#include "run.h"
#include "side_by_side.h"
#include "why.h"
#include <quorvex/render/buffers.h>
#include <quorvex/render/views.h>

using namespace quorvex;
using namespace tools;
using namespace app;

namespace {
// The usage, each format's lines from its entry.
std::string usage() {
    std::string formats, lines;
    for (const recording_format& f : recording_formats()) {
        formats += std::string(formats.empty() ? "" : " | ") + f.option + " " + f.value;
        std::string head = std::string("  ") + f.option + " " +
                           (std::string(f.value).starts_with("OUT") ? "OUT" : f.value);
        std::string help = f.help;
        for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, std::string(16, ' '));
        lines += head + std::string(head.size() < 16 ? 16 - head.size() : 1, ' ') + help + "\n";
    }
    return "usage: quorvex-record --frames N [--input FILE] (" + formats +
           ") [--scale N]\n"
           "                      [--view NAME [--side-by-side] | --build-up N] [--why X,Y [--json]]\n"
           "Runs the demo without a window. SPHERE2.S3D and basics.plt are looked for in the\n"
           "current folder, then in $QUORVEX_DATA, then in the installed data folder.\n"
           "  --frames N    stop after N frames, 0 to 2147483647 (a key is pressed then)\n"
           "  --input FILE  one line per frame: \"BUTTONS DX DY\", or \"key\" to press a key\n" +
           lines +
           "  --scale N     pictures N times 320x240 (1 to 16, default 1; not --raw)\n"
           "  --view NAME   every frame as a picture of how it was made, in its own colours:\n"
           "                " +
           view_names() +
           "\n"
           "  --side-by-side  with --view and a picture format: the lit frame and its view\n"
           "                side by side, 640x200 (1280x480 at 4:3), one colour table\n"
           "  --build-up N  instead of the frames, the last frame as it is drawn: one picture\n"
           "                every N plates, in drawing order, the last one the whole frame\n"
           "  --why X,Y     print every plate depth-tested at pixel (X, Y) of the last frame\n"
           "                (frame N), in order: ball (0 to 15, the demo's order), plate (its\n"
           "                place in the shape file), colour, depth, the depth it met, won\n"
           "                or lost, after the frame's plates counted by their fate; with no\n"
           "                format given nothing else is written\n"
           "  --json        with --why: one JSON object instead of the text\n";
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    return text;
}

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

colour_table uploaded_colours() {
    palettetype p{};
    for (int i = 0; i < 256; ++i)
        p.colour[i].init(adapter::dac_level(i, 0), adapter::dac_level(i, 1), adapter::dac_level(i, 2));
    return colour_table_of(p);
}

int record(int argc, char** argv) {
    std::vector<known_option> known = {{"--frames", 1},   {"--input", 1}, {"--scale", 1}, {"--view", 1},
                                       {"--build-up", 1}, {"--why", 1},   {"--json", 0},  {"--side-by-side", 0}};
    for (const recording_format& f : recording_formats()) known.push_back({f.option, 1});
    command_line line;
    const std::string refused = parse_command_line(argc, argv, 1, known, 0, "argument", line);
    if (line.help) return put_stdout(usage()) ? 0 : failed_status;
    if (!refused.empty()) return fail_usage(refused);
    long frames = 0, scale = 1;
    if (!line.has("--frames")) return fail_usage("--frames N is required");
    if (std::string r = whole_number(line, "--frames", 0, 2147483647, frames); !r.empty()) return fail_usage(r);
    if (std::string r = whole_number(line, "--scale", 1, max_scale, scale); !r.empty()) return fail_usage(r);
    const std::string input = line.has("--input") ? line.value("--input") : std::string();

    // Exactly one format, and --scale only for pictures.
    const recording_format* format = nullptr;
    std::vector<std::string> all, scaled, unscaled;
    int given = 0;
    for (const recording_format& f : recording_formats()) {
        all.push_back(std::string(f.option) + " " + f.value);
        (f.pictures ? scaled : unscaled).push_back(f.option);
        if (line.has(f.option)) ++given, format = &f;
    }
    if (given > 1 || (given == 0 && !line.has("--why"))) return fail_usage("give exactly one of " + listed(all));
    if (line.has("--scale") && (!format || !format->pictures))
        return fail_usage("--scale applies to " + listed(scaled) + ", not to " + listed(unscaled));

    // Looking inside: the frames that need it are drawn observed.
    std::unique_ptr<inside_look> looked;  // made only when asked for: it takes half a megabyte
    view_kind view{};
    long build_up = 0;
    int why_x = -1, why_y = -1;
    if (line.has("--view") && !view_from_name(line.value("--view"), view))
        return fail_usage("--view: \"" + named(line.value("--view")) + "\" is not a view (" + view_names() + ")");
    if (std::string r = whole_number(line, "--build-up", 1, 2147483647, build_up); !r.empty()) return fail_usage(r);
    if (line.has("--build-up") && line.has("--view"))
        return fail_usage("--build-up draws the lit frame: give no --view");
    if (line.has("--build-up") && !format) return fail_usage("--build-up needs one of " + listed(all));
    if (line.has("--why"))
        if (std::string r = pixel_from_text(line.value("--why"), why_x, why_y); !r.empty())
            return fail_usage("--why: " + r);
    if (line.has("--json") && !line.has("--why")) return fail_usage("--json goes with --why");
    const bool paired = line.has("--side-by-side");
    if (paired && (!line.has("--view") || !format || !format->pictures))
        return fail_usage("--side-by-side goes with --view and one of " + listed(scaled));
    const bool inside = line.has("--view") || line.has("--build-up") || line.has("--why");
    if (inside && frames == 0) return fail_usage("--view, --build-up and --why need a frame: --frames 1 or more");
    if (inside) looked = std::make_unique<inside_look>();
    inside_look* look = looked.get();
    if (inside) {
        look->showing_view = line.has("--view");
        look->view = view;
        if (!line.has("--view")) look->observe_frame = [frames](long f) { return f == frames - 1; };
        if (line.has("--why")) look->observer.watch(why_x, why_y);
        looking = look;
    }
    struct not_looking {
        ~not_looking() { looking = nullptr; }
    } done_looking;

    const std::unique_ptr<recording> out = format ? format->make(line.value(format->option)) : nullptr;

    // Nothing the run reads may be written: the script, and the demo's
    // data files where it will find them.
    const std::string shape_path = data_file(shape_file_name), palette_path = data_file(palette_file_name);
    std::string error;
    // The demo reads its data files whole: a FIFO or device is refused
    // before anything waits on it.
    for (const std::string& path : {shape_path, palette_path})
        if (const std::string not_whole = data_file_refusal(path); !not_whole.empty()) return fail(not_whole);
    if (out && !out->check(error)) return fail(error);
    const std::vector<std::string> outputs = out ? out->outputs(frames) : std::vector<std::string>{};
    if (std::string clash = outputs_apart({input, shape_path, palette_path}, outputs); !clash.empty())
        return fail_usage(clash);
    // Each file the run would replace may be replaced, before any work.
    for (const std::string& o : outputs)
        if (o != "-" && !check_output(o, error)) return fail(named(o) + ": " + error);

    std::vector<headless::frame_input> script;
    if (line.has("--input")) {
        std::vector<uint8_t> text;
        bool longer = false;
        if (!read_bounded(input, max_script_bytes, text, longer, error)) return fail(named(input) + ": " + error);
        if (longer) return fail(named(input) + ": longer than " + std::to_string(max_script_bytes) + " bytes");
        if (long at = long_line(text))
            return fail(named(input) + ": line " + std::to_string(at) + ": longer than " +
                        std::to_string(max_script_line) + " bytes");
        if (!headless::parse_script(std::string(text.begin(), text.end()), script, error))
            return fail(named(input) + ": " + error);
    }

    // Pictures of an all-black colour table are no use: insist on the palette.
    if (format && format->pictures) {
        std::vector<uint8_t> bytes;
        bool longer = false;
        if (!read_bounded(palette_path, palette_file_bytes, bytes, longer, error))
            return fail(named(palette_path) + ": " + error);
        if (bytes.size() < palette_file_bytes)
            return fail(named(palette_path) + ": byte " + std::to_string(bytes.size()) +
                        ": cut short: a palette file holds " + std::to_string(palette_file_bytes) + " bytes");
        if (longer)
            say("note: " + named(palette_path) + ": longer than " + std::to_string(palette_file_bytes) +
                " bytes; the first " + std::to_string(palette_file_bytes) + " are the palette");
    }

    // Every format is written frame by frame as the demo presents them
    // (a path that cannot be written has stopped the run before it
    // started); the output itself is opened with the first frame, once the
    // demo has its data. The first failure ends the run after the frame being drawn.
    const picture_shape shape{.frame_width = paired ? 2 * screen_width : screen_width, .scale = int(scale)};
    std::vector<uint8_t> pair;
    palettetype pair_colours{};
    long written = 0;
    auto put = [&](const uint8_t* frame) {
        if (!error.empty() || !out) return;
        // The colours of each frame as it was shown; each frame is one
        // tick of the headless clock.
        if (paired) {
            side_by_side(look->lit.data(), palette, look->picture.pixels.data(), look->picture.colours, pair,
                         pair_colours);
            frame = pair.data();
        }
        const bool ok = (written > 0 || out->open(shape, error)) &&
                        out->add(frame, paired ? colour_table_of(pair_colours) : uploaded_colours(), error);
        if (!ok) headless::end_run();
        ++written;
    };
    headless::frame_sink sink = put;
    long plates = 0;
    if (build_up) {
        // The pictures come from inside the last frame, not from its end.
        sink = nullptr;
        look->observer.after_each_plate([&, build_up](const observed_plate&) {
            if (++plates % build_up == 0) put(vmem);
        });
        look->frame_seen = [&, build_up](long) {
            if (plates == 0 || plates % build_up != 0) put(vmem);
        };
    }

    headless::start(std::move(script), frames, sink);
    const int status = quorvex_main();
    // On any failure the output is dropped: a regular file keeps its old
    // contents, and no temporary is left.
    if (!error.empty()) return fail(error);
    if (status != 0) return failed_status;  // the demo has said why
    if (inside && look->last_observed != frames - 1)
        return fail("the run ended before frame " + std::to_string(frames) +
                    " (a key in the input): nothing is written");
    if (line.has("--why")) {
        const frame_planes last{look->lit.data(), look->high.data(), look->low.data()};
        const std::string told = line.has("--json") ? history_json(look->observer, last, why_x, why_y, frames)
                                                    : history_text(look->observer, last, why_x, why_y,
                                                                   "frame " + std::to_string(frames) + " of the demo");
        if (!put_stdout(told)) return failed_status;
        if (!out) return 0;
    }
    if (written == 0)
        return fail("no frame recorded (--frames 0, or a key before the first frame): nothing is written");
    if (!out->finish(error)) return fail(error);
    return 0;
}
}  // namespace

int main(int given_count, char** given) {
    platform::program_arguments arguments(given_count, given);  // UTF-8 on every system
    const int argc = arguments.count();
    char** argv = arguments.values();
    start_run("quorvex-record");
    try {
        return record(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::system_error& e) {
        return fail(std::string("cannot go on: ") + e.what());
    }
}
