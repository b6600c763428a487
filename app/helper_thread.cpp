#include "app/helper_thread.h"

#include <chrono>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace app {

namespace {
// Tells the core that this is a wait loop, so that it spends less on it.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// How long the helper spins for the next job before it sleeps: a frame's
// worth, so that back-to-back frames never wait for it to wake. When the
// last job came later than that (a paced demo's frames are tens of
// milliseconds apart), it sleeps at once: spinning would only burn a core.
constexpr auto spin_time = std::chrono::microseconds(300);
}  // namespace

helper_thread::helper_thread() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return;  // no threads in this build
#else
    try {
        thread_ = std::thread(&helper_thread::serve, this);
        running_ = true;
    } catch (const std::system_error&) {
        running_ = false;
    }
#endif
}

helper_thread::~helper_thread() {
    if (!running_) return;
    stopping_.store(true);
    posted_.fetch_add(1);
    wake();
    thread_.join();
}

void helper_thread::start(job work, void* context) {
    work_ = work;
    context_ = context;
    posted_.fetch_add(1);  // publishes the job
    wake();
}

// The helper sets its flag and looks at posted_ under the mutex; reading
// the flag under it too, after posting, means the helper either waits
// already (and is notified) or has yet to look (and sees the job). Read
// as a bare atomic, the flag would lean on a store-load fence on each
// side; the mutex gives the order on any processor and under emulators.
void helper_thread::wake() {
    bool asleep;
    {
        std::lock_guard<std::mutex> hold(sleeping_);
        asleep = asleep_.load(std::memory_order_relaxed);
    }
    if (asleep) wake_.notify_one();
}

void helper_thread::finish() {
    const uint32_t wanted = posted_.load(std::memory_order_relaxed);
    // The owner has nothing else to do: it spins, and yields should the
    // helper be kept from running for long.
    for (int spins = 0; done_.load(std::memory_order_acquire) != wanted; ++spins) {
        if (spins < 1 << 16) {
            relax();
        } else {
            std::this_thread::yield();
        }
    }
}

void helper_thread::serve() {
    uint32_t seen = 0;
    bool long_wait = false;  // the wait for the last job outlasted the spin
    for (;;) {
        // Spin a while for the next job, then sleep until one is posted. The
        // flag is set under the mutex before the last look, and start()
        // reads it under the mutex after posting, so a job is never posted
        // unseen to a sleeping helper.
        const auto since = std::chrono::steady_clock::now();
        const bool sleep_now = long_wait;
        for (int spins = 0; posted_.load(std::memory_order_acquire) == seen; ++spins) {
            if (!sleep_now) {
                relax();
                if ((spins & 255) != 255 || std::chrono::steady_clock::now() - since <= spin_time) continue;
            }
            std::unique_lock<std::mutex> hold(sleeping_);
            asleep_.store(true);
            wake_.wait(hold, [&] { return posted_.load() != seen; });
            asleep_.store(false);
        }
        long_wait = std::chrono::steady_clock::now() - since > spin_time;
        seen = posted_.load(std::memory_order_acquire);
        if (stopping_.load()) return;
        work_(context_);
        done_.store(seen, std::memory_order_release);
    }
}

}  // namespace app
