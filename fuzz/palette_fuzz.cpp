// Any bytes into the palette loader, then scaling by a factor from the input.
// Input: the factor (float), then the palette bytes.
// Checks: a load needs 768 bytes and then takes them exactly, a shorter
// input leaves the palette as it was; operator* leaves its operand alone and
// agrees with operator*=; every scaled level is exactly the one the scaling
// rule gives and lies in 0-63.
#include <cmath>
#include <quorvex/colour/palclass.h>
#include "fuzz_input.h"

using namespace quorvex;

namespace {
// The scaling rule: a negative factor scales by its magnitude; the level times the
// factor in double precision, truncated toward zero, and 63 for anything
// above 63, however large. A product that is not a number (0 times an
// infinite factor, or a NaN factor) has no defined level; the library
// gives 0.
uint8_t expected_level(uint8_t level, float ratio) {
    if (ratio < 0) ratio = static_cast<float>(ratio * -1.0);
    double product = double(level) * double(ratio);
    if (std::isnan(product)) return 0;
    double t = std::trunc(product);
    return t > 63 ? uint8_t(63) : static_cast<uint8_t>(t);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    float ratio = in.f32();

    palettetype p;
    for (int n = 0; n < 256; ++n) p.colour[n].init(uint8_t(n), uint8_t(255 - n), uint8_t(n * 7));
    const palettetype old = p;
    bool loaded = palette_from_bytes(p, in.rest(), in.left());
    if (loaded != (in.left() >= palette_file_bytes)) std::abort();
    const uint8_t* expected = loaded ? in.rest() : nullptr;
    for (int n = 0; n < 256; ++n) {
        const colourtype& c = p.colour[n];
        const colourtype& want = old.colour[n];
        if (expected ? (c.red != expected[3 * n] || c.green != expected[3 * n + 1] || c.blue != expected[3 * n + 2])
                     : (c.red != want.red || c.green != want.green || c.blue != want.blue))
            std::abort();
    }

    // operator* leaves its operand alone and agrees with operator*= entry by
    // entry; every level ends within 0-63, and a factor of magnitude at most 1
    // never raises one.
    const palettetype loaded_copy = p;
    palettetype scaled = p * ratio;
    if (std::memcmp(&p, &loaded_copy, sizeof p) != 0) std::abort();
    p *= ratio;
    if (std::memcmp(&p, &scaled, sizeof p) != 0) std::abort();
    for (int n = 0; n < 256; ++n) {
        const uint8_t now[3] = {p.colour[n].red, p.colour[n].green, p.colour[n].blue};
        const uint8_t was[3] = {loaded_copy.colour[n].red, loaded_copy.colour[n].green, loaded_copy.colour[n].blue};
        for (int k = 0; k < 3; ++k) {
            if (now[k] > 63) std::abort();
            if (std::fabs(ratio) <= 1.0f && now[k] > was[k]) std::abort();
            if (now[k] != expected_level(was[k], ratio)) std::abort();
        }
    }
    return 0;
}
