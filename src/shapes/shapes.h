// Solids made of flat plates. A shape owns its corner array and its plate
// array; each plate owns an array of pointers into the shape's corners, so a
// transformed corner moves every plate that uses it. Nothing is released
// implicitly: freeme releases.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include <quorvex/geometry/geoclass.h>

namespace quorvex {

struct platetype {
    pointtype<float>** corner;
    uint8_t colour;
    uint16_t numcorners;
    int16_t avgz;

    platetype() : corner(nullptr), colour(0), numcorners(0), avgz(0) {}
    // Average z of the corners (in the shape's own frame), truncated; 0
    // without corners. Kept in avgz and returned.
    int16_t calc_avgz();
    // Replaces the pointer array by a new one of the given count; 0 when it
    // cannot be allocated (then corner is null and numcorners the new count).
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

struct shapetype {
    vectortype<int16_t> velocity;
    pointtype<int16_t> position;
    int16_t numplates;
    int16_t numcorners;
    platetype* plate;
    pointtype<float>* corner;

    shapetype() : numplates(0), numcorners(0), plate(nullptr), corner(nullptr) {}

    void stretch(float xscale, float yscale, float zscale);
    // Turns every corner about the shape's own origin: x-y, then x-z, then y-z.
    void rotate(float xyang, float xzang, float yzang);
    // Turns every corner about a centre in the shape's own frame.
    void rotaround(pointtype<float> center, float xyang, float xzang, float yzang);
    // The turn by ang steered by the direction from a to b (both in the frame
    // of position).
    void rotaround(pointtype<float> a, pointtype<float> b, float ang);
    void setcolour(uint8_t newcolour);
    // Sorts the plates nearest first and draws them at the projected position
    // (defined by the renderer the build chose). Into the calling thread's
    // target (render/target.h); a thread without one draws nothing, and the
    // plates keep their order.
    void draw();
    // Releases every array; counts become 0. Harmless on an empty shape.
    void freeme();
    // Writes the shape file; 0 when it cannot be written or a plate points
    // outside the corner array (an existing file is then left as it was).
    int8_t save(const char* filename);
    // Reads a shape file; 0 when it cannot be opened (shape untouched) or is
    // not well-formed (shape left empty).
    int8_t load(const char* filename);
};

// rotaround about an integer centre.
void rotshape(shapetype* shape, int16_t centerx, int16_t centery, int16_t centerz, float xyang, float xzang,
              float yzang);

// The shape file in memory. Little-endian: corner count, plate count (both
// signed 16-bit), 12-byte corner records (three floats), then per plate a
// colour byte, an unsigned 16-bit corner count and that many signed 16-bit
// corner indices.
constexpr size_t shape_header_bytes = 4;
constexpr size_t shape_corner_bytes = 12;
static_assert(sizeof(float) == 4, "corner records hold 32-bit floats");
static_assert(sizeof(pointtype<float>) == shape_corner_bytes, "a corner record is a pointtype<float>");

// Why a shape file is not well-formed, and where.
struct shape_fault {
    enum kind_t { none, truncated, negative_count, index_out_of_range, out_of_memory } kind = none;
    size_t offset = 0;  // byte offset of the field at fault
    const char* what() const;
};

// Loads shape bytes into an empty shape (arrays it holds are released first).
// On success returns none and sets consumed to the bytes read; otherwise the
// shape is left empty.
shape_fault load_shape_bytes(shapetype& shape, const uint8_t* bytes, size_t size, size_t* consumed = nullptr);
// Serialises a shape; false when a plate pointer lies outside the corner array.
bool save_shape_bytes(const shapetype& shape, std::vector<uint8_t>& out);

}  // namespace quorvex
