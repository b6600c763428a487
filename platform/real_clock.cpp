/*
 * Measures wall time from one fixed origin on the steady clock and derives the tick count and the
 * sleep from it; processor time is read separately.
 */
#include "platform/real_clock.h"

#include <time.h>

#include <chrono>
#include <thread>
#include <quorvex/machine/tick_clock.h>

namespace platform::real_clock {

namespace {
std::chrono::steady_clock::time_point origin() {
    // Set by the first call alone, even when threads race for it.
    static const auto at = std::chrono::steady_clock::now();
    return at;
}
}  // namespace

uint64_t elapsed_ns() {
    const auto from = origin();  // fixed before reading the clock, so never negative
    const auto d = std::chrono::steady_clock::now() - from;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

uint64_t cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * ns_per_s + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t ticks_now() { return quorvex::tick_clock::ticks_at(elapsed_ns(), ns_per_s); }

void sleep_until_next_tick() {
    // The wake time is absolute, so the time spent working it out does not lengthen the sleep.
    const uint64_t next = quorvex::tick_clock::tick_start(ticks_now() + 1, ns_per_s);
    std::this_thread::sleep_until(origin() + std::chrono::nanoseconds(next));
}

}  // namespace platform::real_clock
