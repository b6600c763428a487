// The merge of a frame drawn apart (merge_frame, buffers.h), sixteen pixels
// at once with SSE2.
#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <quorvex/render/buffers.h>

namespace quorvex {

namespace fast {

// Merges the sixteen pixels from buffer offset at: where the depth of
// `from` is less, `into` takes its colour and depth; `from` is reset to 65535.
inline void merge_sixteen(int32_t at, const frame_planes& into, const frame_planes& from) {
    auto load = [at](const uint8_t* plane) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + at)); };
    auto store = [at](uint8_t* plane, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(plane + at), v); };
    const __m128i from_high = load(from.high), from_low = load(from.low);
    const __m128i into_high = load(into.high), into_low = load(into.low);
    // Depths with their top bit flipped, so that signed compares order them
    // as unsigned numbers.
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    auto less = [&](__m128i a, __m128i b) { return _mm_cmplt_epi16(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip)); };
    const __m128i nearer =
        _mm_packs_epi16(less(_mm_unpacklo_epi8(from_low, from_high), _mm_unpacklo_epi8(into_low, into_high)),
                        less(_mm_unpackhi_epi8(from_low, from_high), _mm_unpackhi_epi8(into_low, into_high)));
    auto pick = [&](__m128i taken, __m128i kept) {
        return _mm_or_si128(_mm_and_si128(nearer, taken), _mm_andnot_si128(nearer, kept));
    };
    store(into.colour, pick(load(from.colour), load(into.colour)));
    store(into.high, pick(from_high, into_high));
    store(into.low, pick(from_low, into_low));
    store(from.high, _mm_set1_epi8(-1));
    store(from.low, _mm_set1_epi8(-1));
}

}  // namespace fast

}  // namespace quorvex
