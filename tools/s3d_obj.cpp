/*
 * Turns OBJ text into a shape and a shape back into OBJ text. Both readers wrap their input, a
 * string or a bounded file, in a function that hands out one line at a time, and one parser serves
 * both. The parser empties the shape, gathers vertices and faces in vectors, and waits until the
 * last line before testing that no face points past the last vertex. Only then is the shape
 * allocated and its plates pointed at its corners, so the order of these steps matters. Writing
 * goes the other way, turning each plate's corner pointers back into indices from 1.
 */
#include "s3d_obj.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <vector>
#include <quorvex/files/bounded_read.h>

namespace tools {
using namespace quorvex;


namespace {

// A face as read, with the line its statement starts on: an index past the last vertex, or a
// failed allocation for its plate, is found only after all the text is read, and the fault must
// still name that line.
struct face {
    int line;
    std::vector<long> index;  // 0-based once resolved
};

// Words lie between runs of spaces and tabs, so no empty word comes out and a blank line gives an
// empty list.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A word of the file as an error names it: in quotes, control bytes
// escaped. Built by appending: written as "\"" + shown(word), GCC 12 at -O3
// warns falsely (-Wrestrict) inside std::string's insert.
std::string quoted(const std::string& word) {
    std::string out = "\"";
    out += shown(word);
    out += '"';
    return out;
}

// The whole word must be used up, so "1.5x" is refused. A leading plus is stepped over because
// from_chars takes none. The words "inf" and "nan" do pass here; the parser's finite test stops
// them as coordinates.
bool parse_number(const std::string& word, double& value) {
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

// 64 bits on every system (long is 32 on Windows), so that every index a
// file may hold reads as a number, however far out of range.
bool parse_index(const char* first, const char* last, int64_t& value) {
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

// One face corner, "v", "v/vt", "v//vn" or "v/vt/vn"; only v is kept.
bool parse_face_corner(const std::string& word, int64_t& v) {
    // Without a slash the find gives npos, which the min below turns into the end of the word.
    size_t slash = word.find('/');
    const char* text = word.data();
    if (!parse_index(text, text + std::min(slash, word.size()), v)) return false;
    if (slash == std::string::npos) return true;
    size_t second = word.find('/', slash + 1);
    int64_t ignored;
    // An empty part passes: in "3//7" the middle runs from 2 to 2 and is accepted, then 7 is read.
    // The vt and vn numbers are checked only for being whole numbers, never against a count.
    auto optional_index = [&](size_t from, size_t to) {
        return from == to || parse_index(text + from, text + to, ignored);
    };
    if (second == std::string::npos) return optional_index(slash + 1, word.size());
    return word.find('/', second + 1) == std::string::npos && optional_index(slash + 1, second) &&
           optional_index(second + 1, word.size());
}

// y or z turned between OBJ's axes and a shape's: the sign changes, and a
// zero stays +0 so that it is written "0", not "-0".
double upright(double v) { return 0.0 - v; }

// Returns false in every case, so that a caller can record the fault and leave in one statement.
bool fail(obj_fault& fault, int line, std::string what) {
    fault.line = line;
    fault.what = std::move(what);
    return false;
}

// Expects counts already held to the 16-bit limits and indices already in range, since it checks
// neither. On failure the shape may be half filled, and the caller has to release it.
bool build(const std::vector<pointtype<float>>& vertices, const std::vector<face>& faces, uint8_t colour,
           shapetype& shape, obj_fault& fault) {
    shape.corner = new (std::nothrow) pointtype<float>[vertices.size()];
    shape.plate = new (std::nothrow) platetype[faces.size()];
    if (!shape.corner || !shape.plate) return fail(fault, 0, "not enough memory for the shape");
    shape.numcorners = static_cast<int16_t>(vertices.size());
    shape.numplates = static_cast<int16_t>(faces.size());
    for (size_t n = 0; n < vertices.size(); ++n) shape.corner[n] = vertices[n];
    for (size_t n = 0; n < faces.size(); ++n) {
        platetype& plate = shape.plate[n];
        plate.colour = colour;
        if (!plate.init(static_cast<int16_t>(faces[n].index.size())))
            return fail(fault, faces[n].line, "not enough memory for the shape");
        // A plate holds pointers into the shape's own corner array, so two faces naming the same
        // vertex share one corner, and the array must stay where it is while the plates use it.
        for (size_t m = 0; m < faces[n].index.size(); ++m) plate.corner[m] = &shape.corner[faces[n].index[m]];
    }
    return true;
}

}  // namespace

namespace {

// Lines of an OBJ model, from text in memory or from a file.
using line_source = std::function<bool(std::string& line, bool& cut, std::string& error)>;

// Each turn of the outer loop handles one statement. Faults found in a statement carry its first
// line, even when the bad word stands on a continuation line.
bool parse_obj(const line_source& next_line, float scale, uint8_t colour, shapetype& shape, obj_fault& fault) {
    shape.freeme();
    std::vector<pointtype<float>> vertices;
    std::vector<face> faces;

    int number = 0;
    bool more_text = true;
    std::string part, error;
    while (more_text) {
        // One statement: a line, joined with the next while it ends in a backslash.
        const int first_line = number + 1;
        std::string line;
        bool more = true, too_long = false, any = false;
        while (more) {
            bool cut = false;
            // False means either the end of the text or a read error; the error string tells them
            // apart after the loop.
            if (!next_line(part, cut, error)) {
                more_text = false;
                break;
            }
            any = true;
            ++number;
            if (number == 1 && part.compare(0, 3, "\xEF\xBB\xBF") == 0) part.erase(0, 3);  // UTF-8 byte-order mark
            more = !cut && !part.empty() && part.back() == '\\';
            // The space keeps words on either side of the join apart: "f 1 2\" followed by "3 4"
            // reads as 1 2 3 4, not 1 23 4.
            if (more) part.back() = ' ';
            too_long = too_long || cut || line.size() + part.size() > max_obj_statement_bytes;
            // Once over the limit nothing more is added, but the first piece that is not empty is
            // kept at any length, because the keyword is looked for in it.
            if (!too_long || line.empty()) line += part;
        }
        if (!error.empty()) return fail(fault, 0, error);  // about the file as a whole
        // No line at all means the text is done. A last line ending in a backslash did set the
        // flag, so its statement is still handled.
        if (!any) break;
        // The lines are joined by now, so a comment ending in a backslash also swallows the line
        // after it.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        // The keyword first: other statements are skipped unread, and a
        // vertex or face too long to keep is refused.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const size_t last = std::min(line.find_first_of(" \t", first), line.size());
        // The keyword must be exactly one letter long, which keeps "vt" and "vn" from being taken
        // for vertices.
        const bool known = last - first == 1 && (line[first] == 'v' || line[first] == 'f');
        if (!known) continue;
        if (too_long)
            return fail(fault, first_line,
                        "statement longer than " + std::to_string(max_obj_statement_bytes) + " bytes");
        std::vector<std::string> words = split(line);

        if (words[0] == "v") {
            if (words.size() < 4) return fail(fault, first_line, "a vertex needs x, y and z");
            float xyz[3];
            // Every word is parsed, even past z, so "v 1 2 3 x" is refused although a fourth value
            // is not used.
            for (size_t i = 1; i < words.size(); ++i) {
                double value;
                if (!parse_number(words[i], value))
                    return fail(fault, first_line, quoted(words[i]) + " is not a number");
                if (i > 3) continue;  // w, or colour values some exporters add
                value *= scale;
                // With a scale of 2, "v 1 2 3" becomes 2, -4, -6. The finite test follows the
                // scaling and narrowing, since a value such as 1e39 fits a double but not a float.
                xyz[i - 1] = static_cast<float>(i == 1 ? value : upright(value));
                if (!std::isfinite(xyz[i - 1]))
                    return fail(fault, first_line,
                                "coordinate " + quoted(words[i]) + " is not a finite 32-bit number once scaled");
            }
            // Tested before adding, so the count can reach the limit but not pass it, and the cast
            // to int16_t in build keeps its value.
            if (long(vertices.size()) == max_shape_corners)
                return fail(fault, first_line,
                            "more than " + std::to_string(max_shape_corners) +
                                " vertices; a shape file holds at most " + std::to_string(max_shape_corners) +
                                " corners");
            vertices.emplace_back();
            vertices.back().init(xyz[0], xyz[1], xyz[2]);
        } else if (words[0] == "f") {
            if (words.size() < 4) return fail(fault, first_line, "a face needs at least 3 corners");
            if (long(words.size() - 1) > max_plate_corners)
                return fail(fault, first_line,
                            "face of " + std::to_string(words.size() - 1) + " corners; a plate holds at most " +
                                std::to_string(max_plate_corners));
            if (long(faces.size()) == max_shape_plates)
                return fail(fault, first_line,
                            "more than " + std::to_string(max_shape_plates) + " faces; a shape file holds at most " +
                                std::to_string(max_shape_plates) + " plates");
            face f{first_line, {}};
            for (size_t i = 1; i < words.size(); ++i) {
                int64_t v;
                if (!parse_face_corner(words[i], v))
                    return fail(fault, first_line,
                                quoted(words[i]) + " is not a face corner (v, v/vt, v//vn or v/vt/vn)");
                if (v == 0) return fail(fault, first_line, "vertex index 0 (indices start at 1)");
                // No index past the most corners a shape holds can be right;
                // refusing those first keeps the arithmetic below in range.
                if (v < -max_shape_corners || v > max_shape_corners)
                    return fail(fault, first_line,
                                "vertex index " + std::to_string(v) + " out of range (a shape file holds at most " +
                                    std::to_string(max_shape_corners) + " corners)");
                // Resolved at once, because later vertices would change what it counts back from.
                // With 5 vertices so far, -1 becomes 5 + -1 + 1 = 5 and is stored as 4; -5 becomes
                // 1 and is stored as 0.
                if (v < 0) {
                    // Relative to the vertices defined so far.
                    if (-v > int64_t(vertices.size()))
                        return fail(fault, first_line,
                                    "vertex index " + std::to_string(v) + " reaches before the first vertex (" +
                                        std::to_string(vertices.size()) + " so far)");
                    v = int64_t(vertices.size()) + v + 1;
                }
                // A positive index may still lie past the vertices read so far, which lets a face
                // come before its vertices.
                f.index.push_back(long(v - 1));
            }
            faces.push_back(std::move(f));
        }
        // Every other statement (vt, vn, g, o, s, usemtl, l, ...) carries nothing a shape holds.
    }

    if (faces.empty()) return fail(fault, 0, "no faces (\"f\" lines) in the file");
    // Only the upper end needs testing here: zero and indices reaching before the first vertex
    // were refused as they were read.
    for (const face& f : faces)
        for (long index : f.index)
            if (index >= long(vertices.size()))
                return fail(fault, f.line,
                            "vertex index " + std::to_string(index + 1) + " out of range (the file has " +
                                std::to_string(vertices.size()) + " vertices)");

    if (!build(vertices, faces, colour, shape, fault)) {
        shape.freeme();
        return false;
    }
    return true;
}

}  // namespace

bool shape_from_obj(const std::string& text, float scale, uint8_t colour, shapetype& shape, obj_fault& fault) {
    size_t pos = 0;
    auto next_line = [&](std::string& line, bool& cut, std::string&) {
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        line = text.substr(pos, end - pos);
        // Steps over the newline. Text that ends in one yields no extra empty line, as the
        // position is then at the end.
        pos = end + 1;
        cut = false;
        // The carriage return has to go before the parser looks for a backslash at the end of the
        // line, or continuations in files with CRLF endings would be missed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    return parse_obj(next_line, scale, colour, shape, fault);
}

bool shape_from_obj_file(const std::string& path, float scale, uint8_t colour, shapetype& shape, obj_fault& fault) {
    line_input in(max_obj_statement_bytes, max_obj_file_bytes);
    std::string error;
    if (!in.open(path, error)) return fail(fault, 0, error);
    auto next_line = [&](std::string& line, bool& cut, std::string& message) { return in.next(line, cut, message); };
    return parse_obj(next_line, scale, colour, shape, fault);
}

// Plate colours are not written, so reading the text back gives every plate the one colour passed
// to the reader.
std::string shape_to_obj(const shapetype& shape, long& left_out) {
    std::string out = "# " + std::to_string(shape.numcorners) + " corners, " + std::to_string(shape.numplates) +
                      " plates\n";
    // A float at %.9g takes at most 15 characters, as in -1.17549435e-38, so a full line needs
    // about 50 bytes.
    char line[96];
    for (int16_t n = 0; n < shape.numcorners; ++n) {
        // %.9g gives back the same 32-bit float when read again.
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", double(shape.corner[n].x), upright(shape.corner[n].y),
                      upright(shape.corner[n].z));
        out += line;
    }
    left_out = 0;
    for (int16_t n = 0; n < shape.numplates; ++n) {
        const platetype& p = shape.plate[n];
        if (p.numcorners < 3) {
            ++left_out;
            continue;
        }
        out += 'f';
        // The pointer difference is the corner's 0-based index, so the third corner is written as
        // 3. This holds only while the plate's corners lie in this shape's array.
        for (uint16_t m = 0; m < p.numcorners; ++m) out += ' ' + std::to_string(p.corner[m] - shape.corner + 1);
        out += '\n';
    }
    return out;
}

}  // namespace tools
