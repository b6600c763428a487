/*
 * Manages the memory of solids made of plates: building them from index lists, deep copying,
 * moving, releasing, and saving and restoring a pose. Plates refer to corners by address, so
 * building turns indices into pointers to the new corner array, and cloning first turns the old
 * addresses back into indices. Both check their whole input before they allocate, then allocate
 * the corner and plate arrays before the plates' pointer arrays. A failure part way is undone by
 * freeme, which relies on plates not yet filled holding a null pointer array.
 */
#include <quorvex/shapes/shapes.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <quorvex/error.h>

namespace quorvex {

namespace {
// The reason for the calling thread, made by `message`; out of memory even
// the message may not be made, and then the reason is cleared rather than
// left stale.
template <class F> void fail(F message) noexcept {
    // The message is made inside the try because joining strings may itself throw, and nothing may
    // leave a noexcept function.
    try {
        set_error("", message());
    } catch (...) {
        clear_error();
    }
}

std::string needs(uint64_t bytes) {
    return std::string(shape_out_of_memory) + ": it needs " + std::to_string(bytes) + " bytes";
}

// Summed in 64 bits because the pointers alone can pass 32: 32767 plates of 65535 corners hold
// 2147385345 pointers, about 17 GB at 8 bytes each.
uint64_t array_bytes(int64_t corners, int64_t plates, uint64_t pointers) {
    return uint64_t(corners) * sizeof(pointtype<float>) + uint64_t(plates) * sizeof(platetype) +
           pointers * sizeof(pointtype<float>*);
}

// The index of p in the shape's corner array, or -1 when it is not an element.
int32_t index_of(const shapetype& shape, const pointtype<float>* p) {
    // A negative count would become a huge span below and let almost any address through.
    if (!shape.corner || shape.numcorners <= 0) return -1;
    const auto base = reinterpret_cast<uintptr_t>(shape.corner);
    const auto at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t span = uintptr_t(shape.numcorners) * sizeof(pointtype<float>);
    // With 3 corners of 12 bytes the span is 36: offset 24 gives index 2, offset 36 is past the
    // end and offset 6 falls inside a corner. A null pointer lies below base, so it gives -1 as
    // well.
    if (at < base || at - base >= span || (at - base) % sizeof(pointtype<float>) != 0) return -1;
    return static_cast<int32_t>((at - base) / sizeof(pointtype<float>));
}

// Allocates the corner and plate arrays of the counts; false (nothing held) when either fails.
bool allocate_arrays(shapetype& shape, int16_t corners, int16_t plates) {
    // The shape's old pointers are overwritten, not released, so callers run freeme first. The new
    // plates start with null pointer arrays, which makes freeme usable before all of them are
    // filled.
    shape.corner = new (std::nothrow) pointtype<float>[size_t(corners)];
    shape.plate = new (std::nothrow) platetype[size_t(plates)];
    if (!shape.corner || !shape.plate) {
        delete[] shape.corner;
        delete[] shape.plate;
        shape.corner = nullptr;
        shape.plate = nullptr;
        return false;
    }
    shape.numcorners = corners;
    shape.numplates = plates;
    return true;
}
}  // namespace

int8_t platetype::init(int16_t newnumcorners) {
    freeme();
    // The count is unsigned but travels as int16_t: 40000 arrives as -25536 and becomes 40000
    // again here.
    numcorners = static_cast<uint16_t>(newnumcorners);
    // A count of zero still gives a non-null address of its own, so null means failure only, and
    // restore_plate_order can tell plates without corners apart.
    corner = new (std::nothrow) pointtype<float>*[numcorners];
    if (!corner)
        fail([&] {
            return std::string(shape_out_of_memory) + ": a plate of " + std::to_string(numcorners) + " corners";
        });
    return corner ? 1 : 0;
}

void platetype::freeme() {
    delete[] corner;
    corner = nullptr;
}

shapetype::shapetype(shapetype&& other) noexcept
    : velocity(other.velocity),
      position(other.position),
      numplates(other.numplates),
      numcorners(other.numcorners),
      plate(other.plate),
      corner(other.corner) {
    // Emptied so that a later freeme of the other shape cannot release the arrays that now belong
    // here.
    other.plate = nullptr;
    other.corner = nullptr;
    other.numplates = 0;
    other.numcorners = 0;
}

shapetype& shapetype::operator=(shapetype&& other) noexcept {
    // Without this test, freeme would release the very arrays about to be taken over.
    if (&other == this) return *this;
    freeme();
    velocity = other.velocity;
    position = other.position;
    numplates = other.numplates;
    numcorners = other.numcorners;
    plate = other.plate;
    corner = other.corner;
    other.plate = nullptr;
    other.corner = nullptr;
    other.numplates = 0;
    other.numcorners = 0;
    return *this;
}

void shapetype::stretch(float xscale, float yscale, float zscale) {
    // Scales in place about the shape's own origin; position is not touched, and a factor of 0
    // flattens the shape for good.
    for (int16_t n = 0; n < numcorners; ++n) {
        corner[n].x = corner[n].x * xscale;
        corner[n].y = corner[n].y * yscale;
        corner[n].z = corner[n].z * zscale;
    }
}

void shapetype::setcolour(uint8_t newcolour) {
    for (int16_t n = 0; n < numplates; ++n) plate[n].colour = newcolour;
}

void shapetype::freeme() {
    if (plate) {
        // The pointer arrays go before the plate array, since deleting the plates does not release
        // them. The loop needs the old numplates, so the counts are cleared last.
        for (int16_t n = 0; n < numplates; ++n) plate[n].freeme();
        delete[] plate;
        plate = nullptr;
    }
    if (corner) {
        delete[] corner;
        corner = nullptr;
    }
    numcorners = 0;
    numplates = 0;
}

bool shapetype::clone(shapetype& copy) const {
    // The shape already equals itself, and the freeme below would destroy the source.
    if (&copy == this) return true;
    copy.freeme();
    const int16_t corners = numcorners > 0 ? numcorners : int16_t(0);
    const int16_t plates = numplates > 0 ? numplates : int16_t(0);
    uint64_t pointers = 0;
    for (int16_t n = 0; n < plates; ++n) {
        pointers += plate[n].numcorners;
        // A null pointer array is accepted on a plate that claims no corners.
        if (plate[n].numcorners > 0 && !plate[n].corner) {
            fail([&] { return std::string("plate " + std::to_string(n) + " has no corner pointers"); });
            return false;
        }
        // Every pointer is checked before anything is allocated, so index_of cannot return -1 in
        // the copying loop below.
        for (uint16_t m = 0; m < plate[n].numcorners; ++m)
            if (index_of(*this, plate[n].corner[m]) < 0) {
                fail([&] { return std::string("plate " + std::to_string(n) + " points outside the corner array"); });
                return false;
            }
    }
    if (!allocate_arrays(copy, corners, plates)) {
        fail([&] { return std::string(needs(array_bytes(corners, plates, pointers))); });
        return false;
    }
    std::copy_n(corner, corners, copy.corner);
    for (int16_t n = 0; n < plates; ++n) {
        const platetype& from = plate[n];
        platetype& to = copy.plate[n];
        // init leaves a reason that speaks of one plate; the fail below replaces it with the bytes
        // the whole shape needs.
        if (!to.init(static_cast<int16_t>(from.numcorners))) {
            copy.freeme();
            fail([&] { return std::string(needs(array_bytes(corners, plates, pointers))); });
            return false;
        }
        to.colour = from.colour;
        to.avgz = from.avgz;
        // Moves each pointer to the same place in the new array: one to corner 5 of this shape
        // becomes one to corner 5 of the copy.
        for (uint16_t m = 0; m < from.numcorners; ++m) to.corner[m] = &copy.corner[index_of(*this, from.corner[m])];
    }
    copy.position = position;
    copy.velocity = velocity;
    return true;
}

bool shapetype::save_pose(shape_pose& pose) const {
    try {
        pose.corner.assign(corner, corner + (numcorners > 0 ? numcorners : 0));
        pose.plate_order.clear();
        for (int16_t n = 0; n < numplates; ++n) pose.plate_order.push_back(plate[n].corner);
    } catch (const std::bad_alloc&) {
        // A half-filled pose is emptied, so it cannot pass for a complete one.
        pose = shape_pose{};
        fail([&] { return std::string("not enough memory for the pose"); });
        return false;
    }
    return true;
}

bool shapetype::restore_plate_order(const shape_pose& pose) {
    const size_t plates = size_t(numplates > 0 ? numplates : 0);
    if (pose.plate_order.size() != plates) {
        fail([&] {
            return std::string("the pose has " + std::to_string(pose.plate_order.size()) + " plates, the shape " +
                               std::to_string(plates));
        });
        return false;
    }
    // Each plate goes to the place its pointer array held in the pose; the
    // plates are sorted by that place, found by a search in the pose's
    // pointers sorted once.
    try {
        auto key = [](pointtype<float>** p) { return reinterpret_cast<uintptr_t>(p); };
        std::vector<std::pair<uintptr_t, size_t>> place(plates);
        // Pairs each address with its place in the pose. Arrays at 300, 100 and 200 sort to
        // (100,1), (200,2), (300,0), so the plate whose array is at 100 goes to place 1.
        for (size_t n = 0; n < plates; ++n) place[n] = {key(pose.plate_order[n]), n};
        std::sort(place.begin(), place.end());
        // Holds plain copies that share the pointer arrays; the vector's end releases none of
        // them.
        std::vector<platetype> ordered(plates);
        std::vector<bool> taken(plates, false);
        for (size_t n = 0; n < plates; ++n) {
            // Searching with place 0 finds the first pair of that address, as no place is smaller.
            auto found = std::lower_bound(place.begin(), place.end(), std::make_pair(key(plate[n].corner), size_t(0)));
            // Refuses an address the pose does not hold, and a second plate claiming a place
            // already filled.
            if (found == place.end() || found->first != key(plate[n].corner) || taken[found->second]) {
                fail([&] { return std::string("plate " + std::to_string(n) + " is not one of the pose's plates"); });
                return false;
            }
            taken[found->second] = true;
            ordered[found->second] = plate[n];
        }
        // The plate array is written only once every plate has found its place, so a failure above
        // leaves the order as it was. Colours are the current ones, as the pose does not store
        // them.
        std::copy(ordered.begin(), ordered.end(), plate);
    } catch (const std::bad_alloc&) {
        fail([&] { return std::string("not enough memory to put the plates in order"); });
        return false;
    }
    return true;
}

bool shapetype::restore_pose(const shape_pose& pose) {
    if (pose.corner.size() != size_t(numcorners > 0 ? numcorners : 0)) {
        fail([&] {
            return std::string("the pose has " + std::to_string(pose.corner.size()) + " corners, the shape " +
                               std::to_string(numcorners));
        });
        return false;
    }
    // Done before the corners are written, so that a refused pose changes nothing. The corners are
    // then overwritten in place, which keeps the plates' pointers valid.
    if (!restore_plate_order(pose)) return false;
    std::copy(pose.corner.begin(), pose.corner.end(), corner);
    return true;
}

bool make_shape(shapetype& shape, const std::vector<pointtype<float>>& corners,
                const std::vector<shape_plate>& plates) {
    shape.freeme();
    // The limits are checked on the full sizes, before the casts to int16_t below could wrap them.
    if (corners.size() > size_t(max_shape_corners)) {
        fail([&] {
            return std::to_string(corners.size()) + " corners: a shape holds at most " +
                   std::to_string(max_shape_corners);
        });
        return false;
    }
    if (plates.size() > size_t(max_shape_plates)) {
        fail([&] {
            return std::to_string(plates.size()) + " plates: a shape holds at most " + std::to_string(max_shape_plates);
        });
        return false;
    }
    uint64_t pointers = 0;
    for (size_t n = 0; n < plates.size(); ++n) {
        const auto& list = plates[n].corners;
        if (list.size() > size_t(max_plate_corners)) {
            fail([&] {
                return std::string("plate " + std::to_string(n) + ": " + std::to_string(list.size()) +
                                   " corners: a plate holds at most " + std::to_string(max_plate_corners));
            });
            return false;
        }
        // Indices count from 0: with 8 corners, 7 is the last one accepted and 8 is refused.
        for (size_t m = 0; m < list.size(); ++m)
            if (list[m] < 0 || size_t(list[m]) >= corners.size()) {
                fail([&] {
                    return std::string("plate " + std::to_string(n) + ", corner " + std::to_string(m) + ": index " +
                                       std::to_string(list[m]) + " is not one of the " +
                                       std::to_string(corners.size()) + " corners");
                });
                return false;
            }
        pointers += list.size();
    }
    const auto numcorners = static_cast<int16_t>(corners.size());
    const auto numplates = static_cast<int16_t>(plates.size());
    if (!allocate_arrays(shape, numcorners, numplates)) {
        fail([&] { return std::string(needs(array_bytes(numcorners, numplates, pointers))); });
        return false;
    }
    std::copy(corners.begin(), corners.end(), shape.corner);
    for (int16_t n = 0; n < numplates; ++n) {
        const shape_plate& from = plates[size_t(n)];
        platetype& to = shape.plate[n];
        // On failure freeme also releases the pointer arrays of the plates already filled.
        if (!to.init(static_cast<int16_t>(from.corners.size()))) {
            shape.freeme();
            fail([&] { return std::string(needs(array_bytes(numcorners, numplates, pointers))); });
            return false;
        }
        to.colour = from.colour;
        for (size_t m = 0; m < from.corners.size(); ++m) to.corner[m] = &shape.corner[from.corners[m]];
    }
    return true;
}

int32_t nonfinite_corner(const shapetype& shape) {
    for (int16_t n = 0; n < shape.numcorners; ++n) {
        const pointtype<float>& c = shape.corner[n];
        // One bad coordinate is enough to report the corner.
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return n;
    }
    return -1;
}

uint64_t shape_memory_bytes(const shapetype& shape) {
    uint64_t pointers = 0;
    for (int16_t n = 0; n < shape.numplates; ++n) pointers += shape.plate[n].numcorners;
    // Negative counts are taken as 0, since array_bytes would turn them into huge unsigned
    // numbers.
    return array_bytes(shape.numcorners > 0 ? shape.numcorners : 0, shape.numplates > 0 ? shape.numplates : 0,
                       pointers);
}

}  // namespace quorvex
