// Any corner list (every 16-bit value, any count) into polygon3d.
// Input: colour (1 byte), requested count (int16), then 6-byte corners
// (x, y, z as int16). The count passed is the request when it does not exceed
// the corners given (so 0, 1, 2 and negative counts are tried), else all of them.
#include <vector>
#include "fuzz_input.h"
#include "render/polygon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t colour = in.u8();
    int16_t request = in.i16();
    std::vector<pointtype<int16_t>> corners;
    while (in.left() >= 6 && corners.size() < 32767) {
        pointtype<int16_t> p;
        p.x = in.i16();
        p.y = in.i16();
        p.z = in.i16();
        corners.push_back(p);
    }
    auto given = static_cast<int16_t>(corners.size());
    int16_t count = request <= given ? request : given;

    static buffer_copy before;
    fresh_buffers();
    before.take();
    polygon3d(corners.data(), count, colour);
    long changed = check_depth_test(before, colour);
    if (count < 3 && changed != 0) std::abort();

    // The same polygon again finds every depth already as near: nothing moves.
    before.take();
    polygon3d(corners.data(), count, static_cast<uint8_t>(colour + 1));
    if (!before.same_as_buffers()) std::abort();
    return 0;
}
