// Solids made of flat plates. A shape owns its corner array and its plate
// array; each plate owns an array of pointers into the shape's corners, so a
// transformed corner moves every plate that uses it.
//
// Allocation: every array a shape holds comes from new[] (corners from
// new pointtype<float>[n], plates from new platetype[n], each plate's
// pointers from platetype::init), because freeme releases them with
// delete[]. load, make_shape and clone allocate so; a shape put together by
// hand must as well (calloc or malloc arrays are released wrongly).
//
// Release: nothing is released implicitly, not even when a shape ends its
// life; freeme releases. A shape cannot be copied (a copy would share the
// arrays, and releasing both would release them twice): clone makes a deep
// copy, and moving one (returning it from a function, or std::move) hands
// its arrays over and leaves it empty.
//
// Errors: a call that fails returns its failure value (0, false) and leaves
// the reason in quorvex::last_error() (error.h), as every call of the
// library does.
#pragma once
#include <quorvex/version.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <quorvex/geometry/geoclass.h>

namespace quorvex {

// A plate is a plain value: a copy shares the pointer array (the drawing
// sort and the renderer copy plates), and only freeme releases it.
struct platetype {
    pointtype<float>** corner;
    uint8_t colour;
    uint16_t numcorners;
    int16_t avgz;

    platetype() : corner(nullptr), colour(0), numcorners(0), avgz(0) {}
    // Average z of the corners (in the shape's own frame), truncated; 0
    // without corners. Kept in avgz and returned.
    int16_t calc_avgz();
    // Replaces the pointer array by a new one (new[]) of the given count,
    // entries not set; 0 when it cannot be allocated (then corner is null
    // and numcorners the new count).
    int8_t init(int16_t newnumcorners);
    // Releases the pointer array; numcorners is kept.
    void freeme();
};

// Inline, since the renderer averages every plate of every shape each frame.
// The corners are summed in order either way; dividing by four, the corner
// count of most plates, is exactly multiplying by 0.25.
inline int16_t platetype::calc_avgz() {
    const uint16_t count = numcorners;
    float z = 0.0f;
    for (uint16_t m = 0; m < count; ++m) z = corner[m]->z + z;
    avgz = count == 0 ? int16_t(0) : trunc_int16(count == 4 ? double(z) * 0.25 : double(z) / count);
    return avgz;
}

struct shape_pose;

// A solid: its corners (relative to position) and its plates.
//
// Ownership: the shape owns its corner array, its plate array and each
// plate's pointer array, all from new[]; nothing is released until freeme()
// (not even when the shape ends its life, unless a quorvex::shape holds it,
// shape.h). It is moved (the shape moved from is left empty) and cloned,
// never copied: a copy would share the arrays.
struct shapetype {
    vectortype<int16_t> velocity;
    // Where the shape's origin is drawn: x the screen column, y the row
    // (both before perspective), z the depth, 0 nearest. The depths that
    // draw as expected are 0 to maxz (1024), where a shape has shrunk to a
    // few pixels about the screen centre; corners deeper than maxz land on
    // the far side of the position, and from maxz + 50 (1075) on nothing is
    // drawn at all. Nearer than 0 (negative z) the shape grows without end
    // and its position moves out from the centre by the same factor: a ball
    // of the demo at the screen centre covers the whole screen from about
    // z = -10000 down to -32768, one at the screen's edge leaves it. Such a
    // shape's depths are negative, which the depth buffer reads as far
    // (render/buffers.h).
    pointtype<int16_t> position;
    int16_t numplates;
    int16_t numcorners;
    platetype* plate;
    pointtype<float>* corner;

    shapetype() : numplates(0), numcorners(0), plate(nullptr), corner(nullptr) {}
    shapetype(const shapetype&) = delete;
    shapetype& operator=(const shapetype&) = delete;
    // Takes the other shape's arrays, counts, position and velocity; the
    // other shape is left empty. Assigning releases the arrays this shape
    // held first, as load does.
    shapetype(shapetype&& other) noexcept;
    shapetype& operator=(shapetype&& other) noexcept;

    void stretch(float xscale, float yscale, float zscale);
    // Turns every corner about the shape's own origin: x-y, then x-z, then y-z.
    void rotate(float xyang, float xzang, float yzang);
    // Turns every corner about a centre in the shape's own frame.
    void rotaround(pointtype<float> center, float xyang, float xzang, float yzang);
    // The turn by ang steered by the direction from a to b (both in the frame
    // of position).
    void rotaround(pointtype<float> a, pointtype<float> b, float ang);
    void setcolour(uint8_t newcolour);
    // Sorts the plates nearest first by average depth and draws them, in
    // that order, at the position seen in perspective, into the calling
    // thread's target (render/target.h), shaded by render/plate.h's light
    // and shading range. A thread without a target draws nothing, and the
    // plates keep their order.
    //
    // The sort is stable and its result stays in the plate array: the next
    // draw starts from this frame's order, and plates of equal average
    // depth keep the order they had. Where two plates reach the same depth
    // at one pixel the first drawn keeps it, so a frame may depend (by a few
    // pixels) on what the shape drew before. restore_plate_order puts the
    // plates back in a saved order, e.g. the file's, so that a shape draws
    // as a freshly loaded one does.
    //
    // Each corner pointer must point into corner. A plate of fewer than
    // three corners (none at all included, as make_shape allows) is sorted
    // with the others and draws nothing. Plates face either way: the winding of a plate's
    // corners does not matter, both sides are shaded alike and none is
    // culled.
    void draw();
    // Releases every array; counts become 0. Harmless on an empty shape.
    void freeme();
    // Writes the shape file; 0 when it cannot be written or a plate points
    // outside the corner array (an existing file is then left as it was).
    int8_t save(const char* filename);
    // Reads a shape file, releasing the arrays the shape held first; 0 when
    // it cannot be opened (shape untouched), is not well-formed or does not
    // fit in memory (shape left empty). The reason names the file and,
    // for a fault in it, the byte offset. Any float is a corner, even a
    // NaN or an infinity (see nonfinite_corner).
    int8_t load(const char* filename);

    // A deep copy into `copy` (whose arrays are released first): corners,
    // plates in their current order, position and velocity. False, with
    // `copy` left empty, when memory runs short or a plate points outside
    // the corner array.
    bool clone(shapetype& copy) const;
    // Notes the corners and the order of the plates; false when memory runs
    // short.
    bool save_pose(shape_pose& pose) const;
    // Puts back the corners and the plate order of a pose saved from this
    // shape; false (shape unchanged) when the pose is not this shape's.
    bool restore_pose(const shape_pose& pose);
    // Puts back only the plate order of the pose. A pose saved straight
    // after load or make_shape gives the file's order.
    bool restore_plate_order(const shape_pose& pose);
};

// A shape's corners and plate order at one moment (shapetype::save_pose).
struct shape_pose {
    std::vector<pointtype<float>> corner;
    // Each plate is known by its pointer array, which stays with it as the
    // drawing sort moves it.
    std::vector<pointtype<float>**> plate_order;
};

// rotaround about an integer centre.
void rotshape(shapetype* shape, int16_t centerx, int16_t centery, int16_t centerz, float xyang, float xzang,
              float yzang);

// One plate of a shape built in code: its colour and its corners, by index
// into the shape's corner list, in outline order.
struct shape_plate {
    uint8_t colour = 0;
    std::vector<int32_t> corners;
};

// The most corners and plates a shape file holds (signed 16-bit counts),
// and the most corners of one plate (unsigned 16-bit).
constexpr int32_t max_shape_corners = 32767;
constexpr int32_t max_shape_plates = 32767;
constexpr int32_t max_plate_corners = 65535;

// Builds `shape` (whose arrays are released first) from corners and plates,
// allocated as freeme releases. False, with the shape left empty and the
// reason in last_error(), when a count is past the limits above, an index
// is not one of the corners, or memory runs short. Position and velocity
// are not changed.
bool make_shape(shapetype& shape, const std::vector<pointtype<float>>& corners, const std::vector<shape_plate>& plates);

// The index of the first corner that is not finite (NaN or infinite), or -1.
// The file format stores any float; a caller that cannot use such corners
// refuses them with this.
int32_t nonfinite_corner(const shapetype& shape);

// The bytes a shape's arrays take: corners, plates and pointer arrays.
uint64_t shape_memory_bytes(const shapetype& shape);

// The shape file in memory. Little-endian: corner count, plate count (both
// signed 16-bit), 12-byte corner records (three floats), then per plate a
// colour byte, an unsigned 16-bit corner count and that many signed 16-bit
// corner indices.
constexpr size_t shape_header_bytes = 4;
constexpr size_t shape_corner_bytes = 12;
static_assert(sizeof(float) == 4, "corner records hold 32-bit floats");
static_assert(sizeof(pointtype<float>) == shape_corner_bytes, "a corner record is a pointtype<float>");

// What load and load_shape_bytes say (last_error().message) of a file that
// is not well-formed, so that a caller can tell the faults apart; the offset
// is that of the field at fault. Out of memory the message begins with
// shape_out_of_memory and says how many bytes the shape needs.
inline constexpr char shape_truncated[] = "file ends before its counts are satisfied";
inline constexpr char shape_negative_corner_count[] = "corner count is negative";
inline constexpr char shape_negative_plate_count[] = "plate count is negative";
inline constexpr char shape_index_out_of_range[] = "corner index out of range";
inline constexpr char shape_out_of_memory[] = "not enough memory for the shape";

// Loads shape bytes into a shape (arrays it holds are released first). True
// with consumed set to the bytes read; otherwise false, the shape left empty
// and the reason, with `name` as its file, in last_error().
bool load_shape_bytes(shapetype& shape, const uint8_t* bytes, size_t size, size_t* consumed = nullptr,
                      const std::string& name = {});
// Serialises a shape; false when a plate pointer lies outside the corner
// array (or memory runs short).
bool save_shape_bytes(const shapetype& shape, std::vector<uint8_t>& out);

}  // namespace quorvex
