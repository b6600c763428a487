// Wavefront OBJ to shapes and back. Only "v" and "f" carry meaning: every
// vertex becomes one corner (in file order, so shared vertices stay shared
// corners) and every face one plate, however many corners it has.
//
// OBJ models are made with y pointing up and z toward the viewer, where a
// shape's y points down the screen and its z away from the viewer; both
// conversions turn the model half a turn about x (y and z change sign) so
// that it stands upright on the screen, and a round trip gives back the
// same coordinates.
//
// A reader of our own rather than a general OBJ library: a malformed number,
// a vertex with fewer than three coordinates and a face index out of range
// are all refused with the line they stand on, where a lenient loader reads
// the first two as 0 and lets the third through; and the shape file's
// 16-bit limits are checked while reading.
#pragma once
#include <cstdint>
#include <string>
#include <quorvex/shapes/shapes.h>

namespace tools {
using namespace quorvex;

// Why OBJ text could not become a shape: the 1-based line and what is wrong.
struct obj_fault {
    int line = 0;
    std::string what;
};

// The most the shape file's 16-bit fields hold are the library's
// max_shape_corners, max_shape_plates and max_plate_corners (shapes.h).

// Bounds on OBJ text: a statement (its lines joined) and the whole file.
// A face of the most corners, each "v/vt/vn", fits the first; an ignored
// statement may be longer, and is skipped without being kept.
constexpr size_t max_obj_statement_bytes = size_t(4) << 20;
constexpr size_t max_obj_file_bytes = size_t(64) << 20;

// Fills `shape` (released first) from OBJ text: coordinates times `scale`,
// turned upright, every plate in `colour`. Face corners may be written v, v/vt, v//vn or
// v/vt/vn, and negative indices count back from the last vertex so far.
// Returns false with the fault set and the shape left empty.
// A UTF-8 byte-order mark at the start is skipped.
bool shape_from_obj(const std::string& text, float scale, uint8_t colour, shapetype& shape, obj_fault& fault);
// The same, read from a file within the bounds above; a fault at line 0
// without a line is about the file as a whole.
bool shape_from_obj_file(const std::string& path, float scale, uint8_t colour, shapetype& shape, obj_fault& fault);

// OBJ text of the shape: its corners as "v" lines and its plates as "f"
// lines. Plates of fewer than 3 corners are no OBJ face; they are left out
// and counted in `left_out`.
std::string shape_to_obj(const shapetype& shape, long& left_out);

}  // namespace tools
