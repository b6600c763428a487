// Any bytes into the shape loader. Input: position x, y, z (int16) and
// shading_range (int16), then the shape bytes. A shape that loads is saved
// back, which must give exactly the bytes the loader consumed, and is then
// drawn at the position into cleared buffers. A load that fails leaves the
// shape empty and names an offset inside the input; the well-formed bytes
// cut one short must fail as truncated.
#include <vector>
#include "fuzz_input.h"
#include <quorvex/error.h>
#include <quorvex/render/plate.h>
#include <quorvex/shapes/shapes.h>

using namespace quorvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    pointtype<int16_t> position;
    position.x = in.i16();
    position.y = in.i16();
    position.z = in.i16();
    int16_t range = in.i16();

    shapetype shape;
    size_t consumed = 0;
    if (!load_shape_bytes(shape, in.rest(), in.left(), &consumed)) {
        // A failed load leaves the shape empty and says where the fault is.
        if (shape.corner || shape.plate || shape.numcorners || shape.numplates) std::abort();
        if (last_error().offset < 0 || size_t(last_error().offset) > in.left()) std::abort();
        return 0;
    }
    if (consumed > in.left()) std::abort();

    // Every shorter prefix of a well-formed file is a truncated one: the
    // loader must say so, at an offset inside the prefix, and leave the
    // shape empty. The prefix one byte short tries the last field.
    if (consumed > 0) {
        shapetype cut;
        if (load_shape_bytes(cut, in.rest(), consumed - 1)) std::abort();
        const error_info& why = last_error();
        if (why.message != shape_truncated || why.offset < 0 || size_t(why.offset) > consumed - 1) std::abort();
        if (cut.corner || cut.plate || cut.numcorners || cut.numplates) std::abort();
    }

    std::vector<uint8_t> saved;
    if (!save_shape_bytes(shape, saved)) std::abort();
    if (saved.size() != consumed || std::memcmp(saved.data(), in.rest(), consumed) != 0) std::abort();

    light_direction.init(0, 0, 0, -10, -10, -2);
    shading_range = range;
    shape.position = position;
    fresh_buffers();
    shape.draw();
    shape.freeme();
    return 0;
}
