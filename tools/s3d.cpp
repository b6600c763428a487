// s3d: the shape file toolkit. Describes, draws, converts and makes shape
// files. Bad input ends with one line on standard error naming the file and
// the byte or line at fault, and exit status 1 (2 for bad arguments); input
// files are only ever read, and outputs are replaced only once complete.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <string>
#include <vector>
#include <quorvex/colour/palclass.h>
#include <quorvex/error.h>
#include "datafiles.h"
#include <quorvex/files/bounded_read.h>
#include "options.h"
#include "run.h"
#include "encoders/png_writer.h"
#include <quorvex/render/buffers.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/observe.h>
#include <quorvex/render/target.h>
#include <quorvex/render/views.h>
#include "s3d_info.h"
#include "s3d_obj.h"
#include "why.h"
#include <quorvex/shapes/shape_input.h>
#include <quorvex/shapes/shapes.h>
#include "platform/program.h"

using namespace quorvex;
using namespace tools;

namespace {

const char* const overview =
    "usage: s3d COMMAND ...\n"
    "The shape file toolkit. Commands (each takes --help):\n"
    "  info FILE [--json]             what a shape file holds, and whether it is well-formed\n"
    "  render FILE -o OUT.png [...]   draw the shape with the demo's renderer as a PNG picture\n"
    "  why FILE X Y [...]             every plate depth-tested at one pixel of that drawing\n"
    "  from-obj IN.obj OUT.s3d [...]  convert a Wavefront OBJ model into a shape file\n"
    "  to-obj IN.s3d OUT.obj          convert a shape file into a Wavefront OBJ model\n"
    "  sphere OUT.s3d [...]           make a UV sphere (the defaults make the demo's own)\n"
    "Exit status: 0 done, 1 bad or unreadable input or an output that cannot be written,\n"
    "2 bad arguments.\n";

// The description goes to standard output and the fault to standard error, so with --json the
// object stays parseable even when the exit status is 1.
const char* const info_usage =
    "usage: s3d info FILE [--json]\n"
    "Describes a shape file: corner and plate counts, the bounds of its corners, plates\n"
    "by corner count, corners shared by several plates, used by one or unused, the range\n"
    "of the plates' average depths, and whether the file is well-formed. A file that is\n"
    "not is described as far as it goes, its first fault named with its byte offset on\n"
    "standard error, and the exit status is 1.\n"
    "  --json   one JSON object on standard output instead of the text\n";

// The defaults and ranges quoted here are plain text. The working values sit in draw_still
// (position, angles, light, shading range) and in render (scale), so a change there has to be
// repeated here.
const char* const render_usage =
    "usage: s3d render FILE -o OUT.png [options]\n"
    "Draws the shape with the demo's own renderer (plates sorted by depth, flat shading\n"
    "by the angle to the light, perspective, depth buffer) into a 320x200 frame and\n"
    "writes it as a PNG picture with the palette applied, 4:3, nearest sampling.\n"
    "  -o OUT.png           the picture to write\n"
    "  --position X Y Z     where the shape's origin is drawn: column, row, and depth from\n"
    "                       0 (near) to 1024 (far); default 160 100 256\n"
    "  --angles XY XZ YZ    turn the shape first, in radians: x-y, then x-z, then y-z;\n"
    "                       default 0 0 0\n"
    "  --light DX DY DZ     light direction, drawn at the demo's light's length (any\n"
    "                       length but 0 0 0); default -10 -10 -2, as the demo starts\n"
    "  --shading-range N    shades each plate's colour spreads over, 1 to 256; default 32\n"
    "  --palette FILE       a palette file (768 bytes); default the demo's own colours\n"
    "  --scale N            picture N times 320x240, 1 to 16; default 1\n"
    "  --view NAME          a picture of how the frame was made instead, in its own\n"
    "                       colours: depth, depth-high, depth-low, overdraw, plates,\n"
    "                       fate or wire (see docs/inside.md)\n";

const char* const why_usage =
    "usage: s3d why FILE X Y [options]\n"
    "Draws the shape as s3d render does and tells the history of pixel (X, Y), column\n"
    "0 to 319 and row 0 to 199: every plate depth-tested there, in the order drawn, with\n"
    "its plate number (its place in the file), the colour it was drawn in, its depth at\n"
    "the pixel, the depth it met there and whether it won (the nearer one wins; at equal\n"
    "depths the one drawn first keeps the pixel). The last plate that won gave the\n"
    "pixel its colour. Ball is 0: the shape is the one ball. The plates are counted first\n"
    "by what became of them: wrote pixels, won none, off screen, too few corners.\n"
    "  --json               one JSON object on standard output instead of the text\n"
    "  --position, --angles, --light, --shading-range: as for s3d render\n";

const char* const from_obj_usage =
    "usage: s3d from-obj IN.obj OUT.s3d [--scale S] [--colour C]\n"
    "Converts the \"v\" and \"f\" lines of a Wavefront OBJ model into a shape file: every\n"
    "vertex one corner, in file order, and every face one plate, n-gons kept whole, so\n"
    "faces that share a vertex share the corner. Face corners may be written v, v/vt,\n"
    "v//vn or v/vt/vn; negative indices count back from the latest vertex. All other\n"
    "statements are ignored. OBJ's y points up and its z toward the viewer, a shape's y\n"
    "down the screen and its z away from the viewer, so y and z change sign: the model\n"
    "stands upright in the demo. A shape file holds at most 32767 corners and 32767\n"
    "plates, and a plate at most 65535 corners.\n"
    "  --scale S    multiply every coordinate by S; default 1\n"
    "  --colour C   base colour of every plate, 0 to 255; default 0 (the demo adds its\n"
    "               colour bands to it)\n";

const char* const to_obj_usage =
    "usage: s3d to-obj IN.s3d OUT.obj\n"
    "Writes the shape's corners as \"v\" lines and its plates as \"f\" lines, y and z\n"
    "changing sign as in from-obj, so the two commands undo each other. OBJ has no plate\n"
    "colours, so they are not kept; plates of fewer than 3 corners are no OBJ face and\n"
    "are left out, with a note saying how many.\n";

// These defaults repeat the initial values in sphere(). They give 8 x 12 = 96 plates, of which 24
// are pole triangles and 72 are quads.
const char* const sphere_usage =
    "usage: s3d sphere OUT.s3d [--rings R] [--segments S] [--radius R]\n"
    "Makes a UV sphere about the origin: R rings of S plates listed top (-y) to bottom,\n"
    "triangles at the poles and quads between, corners shared, every plate colour 0.\n"
    "The defaults make the demo's own SPHERE2.S3D.\n"
    "  --rings R      2 or more; default 8\n"
    "  --segments S   3 or more; default 12\n"
    "  --radius R     greater than 0; default 20\n";

// Thrown nowhere: every failure travels back as one of these.
struct outcome {
    // Becomes the exit status as it stands. Callers test it as a flag, so any value but 0 stops a
    // command.
    int status = 0;
    std::string message;  // printed after "s3d COMMAND: " when not empty
};
outcome ok() { return {}; }
// Status 1 also covers outputs that cannot be written and memory that runs out, not just faulty
// input.
outcome bad_input(std::string m) { return {1, std::move(m)}; }
// Status 2 makes main add the "(see s3d COMMAND --help)" hint to the message.
outcome bad_args(std::string m) { return {2, std::move(m)}; }

// A refusal of the arguments, or nothing.
outcome checked(std::string refusal) { return refusal.empty() ? ok() : bad_args(std::move(refusal)); }

// Refuses to write over a file this command reads.
outcome distinct(const std::vector<std::string>& inputs, const std::string& output) {
    // outputs_apart answers with a refusal text, empty when there is no clash. Commands that print
    // their result pass "-" as the output.
    return checked(outputs_apart(inputs, {output}));
}

// Bytes after the last plate record read to say how many follow.
constexpr size_t shape_after_limit = 65536;

// A shape file's bytes, read as far as its counts reach, described.
outcome examine_shape_file(const std::string& file, shape_info& info, std::vector<uint8_t>& bytes) {
    // Set when the file goes on beyond the bytes that were kept, which examine_shape cannot tell
    // from the buffer alone.
    bool more_after = false;
    if (!read_shape_input(file, shape_after_limit, bytes, more_after))
        return bad_input(named(file) + ": " + last_error().message);
    info = examine_shape(bytes);
    // examine_shape counts just the bytes in the buffer, so with more left in the file its figure
    // would be too low, and the wording is changed to "more than 65536". The match is on the end
    // of the text written by examine_shape in s3d_info.cpp, so the two must change together. Other
    // faults keep their text.
    if (more_after && info.fault.ends_with("bytes after the last plate record"))
        info.fault = "more than " + std::to_string(shape_after_limit) + " bytes after the last plate record";
    return ok();
}

// Loads a well-formed shape file (nothing after the last plate record).
outcome read_shape(const std::string& file, shapetype& shape) {
    shape_info info;
    std::vector<uint8_t> bytes;
    // A status other than 0 here means the file could not be read at all. A file that was read but
    // is malformed passes this test and is caught by the well_formed one below.
    if (outcome o = examine_shape_file(file, info, bytes); o.status) return o;
    if (!info.well_formed)
        return bad_input(named(file) + ": byte " + std::to_string(info.fault_offset) + ": " + info.fault);
    // Well-formed, but it may not fit in memory: say so, not that it is bad.
    if (!load_shape_bytes(shape, bytes.data(), bytes.size()))
        return bad_input(named(file) + ": " + last_error().message);
    return ok();
}

// Serialises the whole shape in memory before write_file is called, so a shape that cannot be
// stored leaves the output untouched. The shape stays the caller's to free, whatever the result.
outcome write_shape(const std::string& file, const shapetype& shape) {
    std::vector<uint8_t> bytes;
    if (!save_shape_bytes(shape, bytes))
        return bad_input(named(file) + ": the shape cannot be stored: " + last_error().message);
    std::string error;
    if (!write_file(file, bytes.data(), bytes.size(), error)) return bad_input(named(file) + ": " + error);
    return ok();
}

// Prints the description first and reports a fault afterwards, so a malformed file still gets its
// size and, if they could be read, its counts on standard output before the command ends with
// status 1.
outcome info(const command_line& a) {
    const std::string& file = a.positional[0];
    if (outcome o = distinct({file}, "-"); o.status) return o;
    // One pass over the file, holding one plate at a time.
    shape_info i;
    std::string error;
    // This is the form that reads from the file as it goes. The helper above, used by read_shape,
    // keeps the bytes because the loader needs them afterwards. Failing here means the file could
    // not be read; a malformed one succeeds and carries its fault in `i`.
    if (!examine_shape_file(file, shape_after_limit, i, error)) return bad_input(named(file) + ": " + error);
    // The empty message makes main print nothing more and just return 1.
    if (!put_stdout(a.has("--json") ? info_json(file, i) : info_text(file, i))) return {1, ""};
    if (!i.well_formed) return bad_input(named(file) + ": byte " + std::to_string(i.fault_offset) + ": " + i.fault);
    return ok();
}

// The shape of the command line drawn as s3d render draws it, observed by
// `seen` when given; `colours` gets the palette to show it in.
outcome draw_still(const command_line& a, draw_target& frame, palettetype& colours, frame_observer* seen) {
    // Shared by render and why. The arguments are checked before the palette and the shape are
    // read, so a bad option ends with status 2 even when a file is bad too. The caller owns the
    // frame and the observer, which have to outlive the call because the results are read from
    // them afterwards.
    const std::string& file = a.positional[0];
    // An option that is absent leaves its default in place, so these arrays hold the defaults
    // until the checks below overwrite them. The last argument of whole_number and real_number
    // picks which of an option's values to read.
    long position[3] = {screen_centre_column, screen_centre_row, 256}, range = 32;
    float angles[3] = {0, 0, 0}, light[3] = {-10, -10, -2};
    // Column and row may lie far off the screen, but they must fit the int16_t they are cast to
    // before drawing. Depth has its own narrower range, 0 to maxz.
    for (size_t i = 0; i < 2; ++i)
        if (outcome o = checked(whole_number(a, "--position", -32768, 32767, position[i], i)); o.status) return o;
    if (outcome o = checked(whole_number(a, "--position", 0, maxz, position[2], 2)); o.status) return o;
    // The pairs hold pointers to the two arrays, so target[i] writes straight into `angles` or
    // `light`.
    for (auto [name, target] : {std::pair{"--angles", angles}, std::pair{"--light", light}})
        for (size_t i = 0; i < 3; ++i)
            if (outcome o = checked(real_number(a, name, target[i], i)); o.status) return o;
    // Only the light's direction counts: it is drawn at the length of the
    // demo's light. The renderer takes the angle to each plate by the law of
    // cosines in floats, which holds only while the light's length is near
    // the plates' normals: far shorter or longer, rounding swamps the angle.
    const double light_length = std::hypot(double(light[0]), double(light[1]), double(light[2]));
    // The length is a divisor below, so zero has to be refused first. It is zero just when all
    // three components are.
    if (light_length == 0)
        return bad_args("--light: the direction " + a.value("--light", 0) + " " + a.value("--light", 1) + " " +
                        a.value("--light", 2) + " has no length: the shading needs a direction");
    const double demo_light_length = std::hypot(10.0, 10.0, 2.0);
    // Scales by sqrt(204), about 14.28, over the given length. A light of 3 4 0 has length 5, so
    // it is multiplied by about 2.857 and becomes 8.57 11.43 0. The default direction has the
    // demo's length already and keeps its values.
    for (float& d : light) d = static_cast<float>(double(d) * (demo_light_length / light_length));
    if (outcome o = checked(whole_number(a, "--shading-range", 1, 256, range)); o.status) return o;

    // The demo's colours are the starting point, and a palette file replaces them. A palette that
    // fails to parse ends the command before anything is drawn.
    colours = make_demo_palette();
    if (a.has("--palette")) {
        const std::string& palette_file = a.value("--palette");
        std::vector<uint8_t> bytes;
        bool longer = false;
        std::string error;
        if (!read_bounded(palette_file, palette_file_bytes, bytes, longer, error))
            return bad_input(named(palette_file) + ": " + error);
        if (!palette_from_bytes(colours, bytes.data(), bytes.size()))
            return bad_input(named(palette_file) + ": byte " + std::to_string(last_error().offset) + ": " +
                             last_error().message);
        // Extra bytes are worth a note but are no failure: the palette has been accepted by now
        // and the drawing goes on.
        if (longer)
            std::fprintf(stderr, "s3d render: note: %s: longer than 768 bytes; the first 768 are the palette\n",
                         named(palette_file).c_str());
    }

    shapetype shape;
    if (outcome o = read_shape(file, shape); o.status) return o;

    // The frame was made by the caller, so this is where a failed allocation shows. The shape is
    // loaded already and has to be freed on this way out as well.
    if (frame.empty()) {
        shape.freeme();
        return bad_input("cannot allocate the frame and depth buffers (3 x 64000 bytes)");
    }
    vectortype<float> lit;
    lit.init(0, 0, 0, light[0], light[1], light[2]);
    {
        // The target, light and observer are bound for this block alone, and before the shape is
        // turned or drawn. `seen` is null when render has no --view.
        bind_target bound(frame, lit, static_cast<int16_t>(range));
        bind_observer watched(seen);
        if (seen) {
            // Plates are numbered before the shape is turned and drawn. Drawing goes by depth,
            // while the numbers reported are places in the file.
            seen->number_plates(shape);
            seen->set_ball(0);
        }
        // The turn comes before the position is set, as the usage text promises. The casts below
        // lose nothing, because the option checks kept every value within int16_t.
        shape.rotate(angles[0], angles[1], angles[2]);
        shape.position.init(static_cast<int16_t>(position[0]), static_cast<int16_t>(position[1]),
                            static_cast<int16_t>(position[2]));
        shape.draw();
        // The observer belongs to the caller and outlives `shape`, so its plate numbering is
        // dropped while the plates still exist.
        if (seen) seen->forget_plate_numbers();
    }
    shape.freeme();
    return ok();
}

// Checks every option of its own before drawing, then encodes the picture fully in memory and
// writes the output as the last step. A failure anywhere earlier leaves OUT.png as it was.
outcome render(const command_line& a) {
    // The command table says how many values an option takes but not that one is required, so that
    // is checked here.
    if (!a.has("-o")) return bad_args("-o OUT.png is required");
    const std::string& file = a.positional[0];
    const std::string& out = a.value("-o");
    if (outcome o = distinct({file, a.has("--palette") ? a.value("--palette") : ""}, out); o.status) return o;
    long scale = 1;
    if (outcome o = checked(whole_number(a, "--scale", 1, 16, scale)); o.status) return o;
    view_kind kind{};
    if (a.has("--view") && !view_from_name(a.value("--view"), kind))
        return bad_args("--view: \"" + named(a.value("--view")) + "\" is not a view (" + view_names() + ")");

    draw_target frame;
    palettetype colours{};
    frame_observer seen;
    if (outcome o = draw_still(a, frame, colours, a.has("--view") ? &seen : nullptr); o.status) return o;
    const uint8_t* picture = frame.colour();
    // Declared outside the block below because `picture` may point into view.pixels, which must
    // live until the encoding is done.
    view_picture view;
    if (a.has("--view")) {
        if (!make_view(kind, frame.planes(), colours, seen, view)) return bad_input("out of memory");
        picture = view.pixels.data();
        // A view's pixels are indices into its own colours, so the palette has to change along
        // with the picture.
        colours = view.colours;
    }

    std::string error;
    std::vector<uint8_t> encoded;
    // The || matters: when encoding fails, write_file is not called. Both steps put their reason
    // in `error`, and either failure is reported against the output file.
    if (!encode_frame_png(picture, colour_table_of(colours), picture_shape{.scale = int(scale)}, encoded, error) ||
        !write_file(out, encoded.data(), encoded.size(), error))
        return bad_input(named(out) + ": " + error);
    return ok();
}

outcome why(const command_line& a) {
    int x = 0, y = 0;
    // Joins the two arguments into the "X,Y" form pixel_from_text reads, so 160 and 100 become
    // "160,100". Its own refusal text is dropped, since the user typed two arguments, not one.
    if (!pixel_from_text(a.positional[1] + "," + a.positional[2], x, y).empty()) {
        std::string message(1, '"');  // built piece by piece: see pixel_from_text
        message += named(a.positional[1]) + " " + named(a.positional[2]);
        message += "\" is not a pixel X Y (X 0 to " + std::to_string(screen_width - 1) + ", Y 0 to " +
                   std::to_string(screen_height - 1) + ")";
        return bad_args(message);
    }
    if (outcome o = distinct({a.positional[0]}, "-"); o.status) return o;
    draw_target frame;
    // Needed just because draw_still fills in a palette; the history printed below does not use
    // it.
    palettetype colours{};
    frame_observer seen;
    // The pixel has to be chosen before draw_still runs, because its history is gathered while the
    // plates are drawn.
    seen.watch(x, y);
    if (outcome o = draw_still(a, frame, colours, &seen); o.status) return o;
    const std::string text = a.has("--json") ? history_json(seen, frame.planes(), x, y, -1)
                                             : history_text(seen, frame.planes(), x, y, "the shape");
    if (!put_stdout(text)) return {1, ""};
    return ok();
}

outcome from_obj(const command_line& a) {
    const std::string &in = a.positional[0], &out = a.positional[1];
    if (outcome o = distinct({in}, out); o.status) return o;
    float scale = 1;
    long colour = 0;
    if (outcome o = checked(real_number(a, "--scale", scale)); o.status) return o;
    if (outcome o = checked(whole_number(a, "--colour", 0, 255, colour)); o.status) return o;

    shapetype shape;
    obj_fault fault;
    // A fault.line of 0 stands for a fault tied to no line, and the "line N" part is then left out
    // of the message.
    if (!shape_from_obj_file(in, scale, static_cast<uint8_t>(colour), shape, fault))
        return bad_input(named(in) + (fault.line ? ": line " + std::to_string(fault.line) : std::string()) + ": " +
                         fault.what);
    // The outcome is held so that the shape is freed whether or not the write succeeded.
    outcome o = write_shape(out, shape);
    shape.freeme();
    return o;
}

outcome to_obj(const command_line& a) {
    const std::string &in = a.positional[0], &out = a.positional[1];
    if (outcome o = distinct({in}, out); o.status) return o;
    shapetype shape;
    if (outcome o = read_shape(in, shape); o.status) return o;
    long left_out = 0;
    std::string text = shape_to_obj(shape, left_out);
    // The text is complete by now, so the shape can go before the write and needs no freeing on
    // the failure path.
    shape.freeme();
    std::string error;
    if (!write_file(out, text.data(), text.size(), error)) return bad_input(named(out) + ": " + error);
    // Said after the file is written, and the status stays 0: leaving out plates that OBJ cannot
    // express is expected.
    if (left_out) std::fprintf(stderr, "s3d to-obj: note: %ld plates of fewer than 3 corners left out\n", left_out);
    return ok();
}

outcome sphere(const command_line& a) {
    long rings = 8, segments = 12;
    float radius = 20;
    if (outcome o = checked(whole_number(a, "--rings", 2, 32767, rings)); o.status) return o;
    if (outcome o = checked(whole_number(a, "--segments", 3, 32767, segments)); o.status) return o;
    if (outcome o = checked(real_number(a, "--radius", radius)); o.status) return o;
    if (radius <= 0) return bad_args("--radius: \"" + a.value("--radius") + "\" is not greater than 0");
    // Two poles plus rings - 1 circles of `segments` corners each: the defaults give 2 + 7 x 12 =
    // 86 corners and 96 plates. Each option may be as large as 32767 alone, so the products need
    // their own test: 182 rings of 181 segments make 32942 plates and are refused.
    const long long corners = 2 + (rings - 1) * (long long)segments, plates = rings * (long long)segments;
    if (corners > max_shape_corners || plates > max_shape_plates)
        return bad_args(std::to_string(rings) + " rings of " + std::to_string(segments) + " segments make " +
                        std::to_string(corners) + " corners and " + std::to_string(plates) +
                        " plates; a shape file holds at most 32767 of each");
    shapetype shape;
    if (!make_sphere(shape, int(rings), int(segments), radius)) return bad_input("not enough memory for the sphere");
    outcome o = write_shape(a.positional[0], shape);
    shape.freeme();
    return o;
}

struct command {
    const char* name;
    const char* usage;
    std::vector<known_option> options;
    // Counts all positional arguments, not just files: why has 3, for FILE, X and Y. The commands
    // index a.positional without checking its size, so this must match what they read.
    size_t files;
    outcome (*run)(const command_line&);
};
// The number beside each option is how many values follow it: 3 for --position, 0 for the --json
// flag. A new command needs a row here and a line in the overview text.
const command commands[] = {
    {"info", info_usage, {{"--json", 0}}, 1, info},
    {"render",
     render_usage,
     {{"-o", 1},
      {"--position", 3},
      {"--angles", 3},
      {"--light", 3},
      {"--scale", 1},
      {"--shading-range", 1},
      {"--palette", 1},
      {"--view", 1}},
     1,
     render},
    {"why",
     why_usage,
     {{"--json", 0}, {"--position", 3}, {"--angles", 3}, {"--light", 3}, {"--shading-range", 1}},
     3,
     why},
    {"from-obj", from_obj_usage, {{"--scale", 1}, {"--colour", 1}}, 2, from_obj},
    {"to-obj", to_obj_usage, {}, 2, to_obj},
    {"sphere", sphere_usage, {{"--rings", 1}, {"--segments", 1}, {"--radius", 1}}, 1, sphere},
};

// Out of memory anywhere in a command is its one line, status 1.
outcome guarded(outcome (*run)(const command_line&), const command_line& line) {
    // Commands report their failures as outcomes; this turns the exceptions that may still come
    // from the standard library into the same form, so main has one way to print them.
    try {
        return run(line);
    } catch (const std::bad_alloc&) {
        return bad_input("out of memory");
    } catch (const std::system_error& e) {
        return bad_input(std::string("cannot go on: ") + e.what());
    }
}

}  // namespace

// Finds the command by name in the table, parses the arguments against its row, runs it through
// guarded and turns the outcome into one line on standard error and the exit status.
int main(int given_count, char** given) {
    platform::program_arguments arguments(given_count, given);  // UTF-8 on every system
    const int argc = arguments.count();
    char** argv = arguments.values();
    start_run("s3d");
    if (argc < 2) {
        std::fputs("s3d: no command given (see s3d --help)\n", stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        return put_stdout(overview) ? 0 : 1;
    }
    for (const command& c : commands) {
        if (name != c.name) continue;
        command_line line;
        // Parsing starts at index 2, past the program's name and the command's.
        outcome o = checked(parse_command_line(argc, argv, 2, c.options, c.files, "file", line));
        // Looked at before the parse outcome, so a request for help wins over a refusal such as a
        // missing FILE.
        if (line.help) {
            return put_stdout(c.usage) ? 0 : 1;
        }
        if (!o.status) o = guarded(c.run, line);
        // The line whole, every control byte in it shown (shown()).
        if (!o.message.empty()) {
            // For example, a radius of -1 prints: s3d sphere: --radius: "-1" is not greater than 0
            // (see s3d sphere --help). The hint is added for status 2 alone.
            const std::string text = std::string("s3d ") + c.name + ": " + shown(o.message) +
                                     (o.status == 2 ? std::string(" (see s3d ") + c.name + " --help)" : "") + "\n";
            // Written by length and not as a format, so a percent sign in a file name is printed
            // as it is.
            std::fwrite(text.data(), 1, text.size(), stderr);
        }
        return o.status;
    }
    std::fprintf(stderr, "s3d: unknown command \"%s\" (see s3d --help)\n", named(name).c_str());
    return 2;
}
