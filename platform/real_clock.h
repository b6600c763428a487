// The tick clock kept by the system's steady clock, for a backend that
// runs in real time: wall time from a fixed origin, the process's
// processor time, and the sleep until the next tick.
#pragma once
#include <cstdint>

namespace platform::real_clock {

constexpr uint64_t ns_per_s = 1000000000;
// Wall time since the clock's origin, the first time anyone asks (ns).
uint64_t elapsed_ns();
// The processor time the process has taken (ns).
uint64_t cpu_ns();
// The timer ticks (1193182 / 65536 a second) since the origin.
uint64_t ticks_now();
// Sleeps until the tick after the current one begins.
void sleep_until_next_tick();

}  // namespace platform::real_clock
