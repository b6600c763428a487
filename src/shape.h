// A solid made of flat plates that owns itself: the modern layer's shape.
//
//     auto house = quorvex::shape::from_file("house.s3d");   // result<shape>
//     if (!house) { std::puts(house.error().describe().c_str()); return 1; }
//     house->rotate(0.3f, 0.7f, 0.2f);
//     quorvex::shape copy = house->clone().value();          // a deep copy
//
// Its corners and plates are held in a shapetype (shapes/shapes.h) that the
// shape releases when it ends, so nothing is freed by hand and shapes live
// in containers as any value does. Every operation of the shapetype, and
// every call that takes one, is reached through parts().
#pragma once
#include <quorvex/version.h>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/result.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

// Ownership: a shape owns its corner array, its plate array and each
// plate's array of corner pointers, and releases them when it ends. It is
// moved (the shape moved from is left empty, with no corners and no plates)
// and never copied: clone() makes a copy that shares nothing. A shape made
// from a shapetype takes that shapetype's arrays over; release() hands them
// back, to be freed with freeme().
//
// Threads: a shape may be read by any number of threads at once, but
// drawing it changes it (the plates are kept in the order they were last
// drawn in, see shapetype::draw), so one thread at a time draws or changes
// a given shape.
class shape {
  public:
    // An empty shape: no corners, no plates.
    shape() = default;
    // Takes over the arrays of a shapetype (which is left empty); they must
    // have been allocated as shapetype::freeme releases them (shapes.h).
    explicit shape(shapetype&& parts) noexcept : parts_(std::move(parts)) {}
    shape(shape&& other) noexcept = default;
    shape& operator=(shape&& other) noexcept = default;
    shape(const shape&) = delete;
    shape& operator=(const shape&) = delete;
    ~shape() { parts_.freeme(); }

    // A shape file (shapes/shapes.h gives its format), or why not: the file,
    // the byte offset of a fault, what was wrong.
    static result<shape> from_file(const std::string& path);
    // The bytes of a shape file; `name` is the file the reason names.
    static result<shape> from_bytes(std::span<const uint8_t> bytes, const std::string& name = {});
    // Corners and plates made in code; each plate's corners are indices into
    // `corners`, in outline order. Refused when a count is past the file's
    // limits or an index is not one of the corners.
    static result<shape> from_mesh(const std::vector<pointtype<float>>& corners,
                                   const std::vector<shape_plate>& plates);

    // A deep copy: corners, plates in their current order, position.
    result<shape> clone() const;
    // Writes the shape file; a file that was there is left as it was when
    // the new one cannot be written.
    result<void> save(const std::string& path) const;
    // The bytes of the shape file.
    result<std::vector<uint8_t>> to_bytes() const;

    bool empty() const { return parts_.numcorners == 0 && parts_.numplates == 0; }
    int32_t corner_count() const { return parts_.numcorners; }
    int32_t plate_count() const { return parts_.numplates; }
    std::span<const pointtype<float>> corners() const {
        return {parts_.corner, static_cast<size_t>(parts_.numcorners > 0 ? parts_.numcorners : 0)};
    }

    // Turns every corner about the shape's own origin: x-y, then x-z, then
    // y-z (radians); the turns add up, as the shapetype's do.
    void rotate(float xyang, float xzang, float yzang) { parts_.rotate(xyang, xzang, yzang); }
    void stretch(float xscale, float yscale, float zscale) { parts_.stretch(xscale, yscale, zscale); }
    // Gives every plate the base colour.
    void recolour(uint8_t colour) { parts_.setcolour(colour); }

    // The shapetype inside, for the calls that take one; it stays the
    // shape's, which releases it.
    shapetype& parts() { return parts_; }
    const shapetype& parts() const { return parts_; }
    // Hands the arrays over to a shapetype, which the caller then frees;
    // the shape is left empty.
    shapetype release() { return std::move(parts_); }

  private:
    shapetype parts_;
};

}  // namespace quorvex
