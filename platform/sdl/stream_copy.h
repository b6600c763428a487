// Copying pixels out to the window's memory. Where the processor can, the
// stores go past the cache: the X server reads that memory next, and a
// store through the cache would first fetch each line it only overwrites.
// Elsewhere a plain copy does; both are built wherever SSE2 is, and tested
// against each other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::sdl {

inline void copy_pixels(uint32_t* to, const uint32_t* from, int n) {
    if (n > 0) std::memcpy(to, from, static_cast<size_t>(n) * 4);
}

#if defined(__SSE2__)
inline void stream_pixels(uint32_t* to, const uint32_t* from, int n) {
    int i = 0;
    for (; i < n && (reinterpret_cast<uintptr_t>(to + i) & 15) != 0; ++i) to[i] = from[i];
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    for (; i < n; ++i) to[i] = from[i];
}
#endif

// Copies n pixels to the window's memory, past the cache where it can.
inline void copy_out(uint32_t* to, const uint32_t* from, int n) {
#if defined(__SSE2__)
    stream_pixels(to, from, n);
#else
    copy_pixels(to, from, n);
#endif
}

// Makes the stores of copy_out seen by others.
inline void stores_done() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace platform::sdl
