// A long headless run of the whole demo with random buttons and motion from
// a fixed seed: the program from start-up to shutdown, as quorvex_main runs
// it. Reports the peak memory after the first checkpoint and at the end and
// fails when the end is higher, when not every frame was shown, when a frame
// with no balls is not black, or (built with AddressSanitizer) when
// LeakSanitizer finds a leak.
//
// usage: quorvex-soak [--frames N] [--checkpoint M] [--seed S]
// Run it in a folder that holds SPHERE2.S3D and basics.plt (the build folder).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "app/quorvex.h"
#include <quorvex/machine/adapter.h>
#include "options.h"
#include "platform/headless/headless.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEX_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QUORVEX_LSAN 1
#endif
#endif
#ifdef QUORVEX_LSAN
#include <sanitizer/lsan_interface.h>
#endif

using namespace quorvex;
using namespace tools;
using namespace app;

namespace {
// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when missing.
// Read into a static buffer, so that taking the figure allocates nothing.
long status_kb(const char* field) {
    static char text[8192];
    int fd = open("/proc/self/status", O_RDONLY);
    if (fd < 0) return -1;
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return -1;
    text[got] = '\0';
    const size_t n = std::strlen(field);
    for (const char* line = text; *line;) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') return std::atol(line + n + 1);
        const char* next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return -1;
}

long max_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct memory {
    long hwm = -1, rss = -1, maxrss = -1;
    void take() {
        hwm = status_kb("VmHWM");
        rss = status_kb("VmRSS");
        maxrss = max_rss_kb();
    }
};

const char* const soak_usage =
    "usage: quorvex-soak [--frames N] [--checkpoint M] [--seed S]\n"
    "Runs the demo headless with random buttons and motion and checks that every frame\n"
    "is shown, frames without balls are black, and the peak memory does not grow after\n"
    "the checkpoint. Run it in a folder that holds SPHERE2.S3D and basics.plt.\n"
    "  --frames N       frames to run, 1 to 10000000; default 100000\n"
    "  --checkpoint M   frame of the first memory reading, 1 to N; default 1000\n"
    "  --seed S         seed of the random input, 0 to 4294967295; default 4\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "quorvex-soak: %s (see quorvex-soak --help)\n", message.c_str());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    command_line line;
    const std::string refused = parse_command_line(argc, argv, 1, {{"--frames", 1}, {"--checkpoint", 1}, {"--seed", 1}},
                                                   0, "argument", line);
    if (line.help) {
        std::fputs(soak_usage, stdout);
        return 0;
    }
    if (!refused.empty()) return fail(refused);
    // The script holds one input per frame, so the count is bounded.
    long frames = 100000, checkpoint = 1000, seed = 4;
    if (std::string r = whole_number(line, "--frames", 1, 10000000, frames); !r.empty()) return fail(r);
    if (std::string r = whole_number(line, "--seed", 0, 4294967295, seed); !r.empty()) return fail(r);
    if (std::string r = whole_number(line, "--checkpoint", 1, frames, checkpoint); !r.empty()) return fail(r);
    if (checkpoint > frames)
        return fail("the default --checkpoint " + std::to_string(checkpoint) + " lies beyond --frames " +
                    std::to_string(frames));

    // The script: buttons released half the time, left and right a fifth
    // each (one ball more or fewer per press), both together now and then;
    // motion mostly small, sometimes large, in both directions.
    std::mt19937 rng(static_cast<uint32_t>(seed));
    std::vector<headless::frame_input> script(static_cast<size_t>(frames));
    long presses[4] = {};
    // A number from 0 to n - 1.
    auto below = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (auto& in : script) {
        uint32_t b = below(100);
        in.buttons = b < 50 ? 0 : b < 72 ? 1 : b < 94 ? 2 : 3;
        ++presses[in.buttons];
        uint32_t m = below(100);
        int span = m < 60 ? 0 : m < 95 ? 20 : 2000;
        if (span) {
            const auto width = static_cast<uint32_t>(2 * span + 1);
            in.dx = static_cast<int16_t>(static_cast<int>(below(width)) - span);
            in.dy = static_cast<int16_t>(static_cast<int>(below(width)) - span);
        }
    }

    // The demo's own button latch, replayed on the script, says how many
    // balls each frame shows.
    int16_t balls = 6;
    int8_t released = 1;
    long shown = 0, at_zero = 0, at_full = 0, not_black = 0;
    long ball_frames = 0;
    memory early, late;
    headless::frame_sink sink = [&](const uint8_t* frame) {
        press_buttons(static_cast<int8_t>(script[static_cast<size_t>(shown)].buttons), balls, released);
        ball_frames += balls;
        if (balls == numshapes) ++at_full;
        if (balls == 0) {
            ++at_zero;
            for (int p = 0; p < adapter::frame_bytes; ++p)
                if (frame[p] != 0) {
                    ++not_black;
                    break;
                }
        }
        ++shown;
        if (shown == checkpoint) early.take();
        if (shown == frames) late.take();  // still running, all balls loaded
    };

    memory().take();                        // the first reading touches what reading needs
    headless::start(script, frames, sink);  // a copy: the sink reads the script too
    int status = quorvex_main();
    memory after;
    after.take();

    std::printf("frames: %ld of %ld shown, exit status %d (seed %ld)\n", shown, frames, status, seed);
    std::printf("buttons: %ld frames released, %ld left, %ld right, %ld both\n", presses[0], presses[1], presses[2],
                presses[3]);
    std::printf("balls: %.2f a frame on average, %ld frames with none, %ld with all %d\n",
                shown ? double(ball_frames) / double(shown) : 0.0, at_zero, at_full, int(numshapes));
    std::printf("peak memory after %ld frames: VmHWM %ld kB (ru_maxrss %ld kB, VmRSS %ld kB)\n", checkpoint, early.hwm,
                early.maxrss, early.rss);
    std::printf("peak memory after %ld frames: VmHWM %ld kB (ru_maxrss %ld kB, VmRSS %ld kB)\n", shown, late.hwm,
                late.maxrss, late.rss);
    std::printf("after shutdown: VmHWM %ld kB, VmRSS %ld kB\n", after.hwm, after.rss);

    bool good = true;
    if (status != 0 || shown != frames) {
        std::printf("FAIL: the run did not show every frame and end normally\n");
        good = false;
    }
    if (not_black) {
        std::printf("FAIL: %ld frames with no balls were not black\n", not_black);
        good = false;
    }
    if (late.hwm > early.hwm || late.maxrss > early.maxrss) {
        std::printf("FAIL: peak memory grew by %ld kB between frame %ld and frame %ld\n", late.hwm - early.hwm,
                    checkpoint, shown);
        good = false;
    }
#ifdef QUORVEX_LSAN
    if (__lsan_do_recoverable_leak_check()) {
        std::printf("FAIL: LeakSanitizer found leaks (reported above)\n");
        good = false;
    } else {
        std::printf("leaks: none (LeakSanitizer)\n");
    }
#else
    std::printf("leaks: not checked (build without AddressSanitizer)\n");
#endif
    std::printf("%s\n", good ? "soak passed" : "soak FAILED");
    return good ? 0 : 1;
}
