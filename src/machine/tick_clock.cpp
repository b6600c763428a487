#include <quorvex/machine/tick_clock.h>

namespace quorvex {

namespace tick_clock {

// Each product is split so that it stays within 64 bits for any time a
// 64-bit count of nanoseconds can hold: whole seconds and the remainder,
// or whole periods and the remainder.

uint64_t ticks_at(uint64_t time, uint64_t units_per_second) {
    const uint64_t seconds = time / units_per_second, rest = time % units_per_second;
    const uint64_t scaled = seconds * ticks_per_period + rest * ticks_per_period / units_per_second;
    return scaled / seconds_per_period;
}

uint64_t tick_start(uint64_t t, uint64_t units_per_second) {
    const uint64_t m = t * seconds_per_period;
    const uint64_t periods = m / ticks_per_period, rest = m % ticks_per_period;
    return periods * units_per_second + (rest * units_per_second + ticks_per_period - 1) / ticks_per_period;
}

uint64_t tick_start_rounded(uint64_t t, uint64_t units_per_second) {
    const uint64_t m = t * seconds_per_period;
    const uint64_t periods = m / ticks_per_period, rest = m % ticks_per_period;
    return periods * units_per_second + (2 * rest * units_per_second + ticks_per_period) / (2 * ticks_per_period);
}

}  // namespace tick_clock

}  // namespace quorvex
