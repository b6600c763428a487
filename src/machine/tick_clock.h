// The PC's timer tick: 1193182 / 65536 ticks a second (about 18.2), read as
// a 16-bit counter that wraps. Times are whole units of 1/units_per_second
// (nanoseconds for a real clock, hundredths for GIF delays) counted from the
// clock's start; units_per_second must not exceed 10^9, and the times and
// ticks stay exact up to the 584 years that 2^64 nanoseconds make.
#pragma once
#include <quorvex/version.h>
#include <cstdint>

namespace quorvex {

namespace tick_clock {

// 1193182 / 65536 reduced: 596591 ticks every 32768 seconds.
constexpr uint64_t ticks_per_period = 596591;
constexpr uint64_t seconds_per_period = 32768;

// Whole ticks that have begun by `time`: floor(time * 1193182 / (65536 * units)).
uint64_t ticks_at(uint64_t time, uint64_t units_per_second);

// The first time at which tick t has begun: ceil(t * 65536 * units / 1193182).
uint64_t tick_start(uint64_t t, uint64_t units_per_second);

// The start of tick t to the nearest unit, halves rounded up.
uint64_t tick_start_rounded(uint64_t t, uint64_t units_per_second);

// What the 16-bit counter reads during tick t: it wraps after 65536 ticks
// (about an hour).
constexpr uint16_t counter(uint64_t t) { return static_cast<uint16_t>(t); }

}  // namespace tick_clock

}  // namespace quorvex
