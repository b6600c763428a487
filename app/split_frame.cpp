#include "app/split_frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <quorvex/render/plate.h>

namespace app {
using namespace quorvex;

namespace {
double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The planes start a cache line each, so that threads merging neighbouring
// rows share none.
constexpr std::align_val_t plane_alignment{64};
uint8_t* new_plane() { return new (plane_alignment, std::nothrow) uint8_t[screen_bytes]; }
}  // namespace

void split_frame::plane_deleter::operator()(uint8_t* plane) const { operator delete[](plane, plane_alignment); }

// A helper thread, its frame and depth planes, and its run of balls.
struct split_frame::helper {
    split_frame* owner;
    std::unique_ptr<uint8_t[], plane_deleter> colour, high, low;
    int16_t first = 0, end = 0;  // the run: balls first to end - 1
    int merge_phase = 0;         // the rows it merges: y % merge_step == merge_phase
    helper_thread thread;

    frame_planes planes() const { return {colour.get(), high.get(), low.get()}; }

    static void draw(void* self) {
        auto& h = *static_cast<helper*>(self);
        split_frame& split = *h.owner;
        vmem = h.colour.get();
        depth1 = h.high.get();
        depth2 = h.low.get();
        // Each box is grown on this thread's own stack, plate by plate, and
        // stored once the ball is drawn: the boxes of neighbouring balls
        // share a cache line with other helpers' balls.
        for (int16_t n = h.first; n < h.end; ++n) {
            screen_box box;
            drawn_area = &box;
            split.step_one(*split.demo_, n, split.draw_);
            split.drawn_[n] = box;
        }
        drawn_area = nullptr;
    }
    static void merge(void* self) {
        auto& h = *static_cast<helper*>(self);
        h.owner->merge_rows(h.merge_phase);
    }
};

void split_frame::merge_rows(int phase) const {
    for (int p = 1; p < parts_; ++p) {
        const helper& h = *helpers_[size_t(p - 1)];
        for (int16_t n = h.first; n < h.end; ++n) merge_frame(into_, h.planes(), drawn_[n], phase, merge_step_);
    }
}

split_frame::split_frame(int threads) {
    for (int t = 1; t < threads && t < most_threads; ++t) {
        auto h = std::make_unique<helper>();
        h->owner = this;
        if (!h->thread.available()) break;
        h->colour.reset(new_plane());
        h->high.reset(new_plane());
        h->low.reset(new_plane());
        if (!h->colour || !h->high || !h->low) break;
        std::memset(h->colour.get(), 0, screen_bytes);
        std::memset(h->high.get(), 0xFF, screen_bytes);
        std::memset(h->low.get(), 0xFF, screen_bytes);
        helpers_.push_back(std::move(h));
    }
    merging_.reserve(helpers_.size());
}

split_frame::~split_frame() = default;

void split_frame::step_one(demo_state& demo, int16_t n, shape_drawer draw) {
    const double start = now_seconds();
    step_ball(demo.shape[n], demo.gravity, demo.ang, draw);
    demo.shading[n] = shading_range;
    seconds_[n] = now_seconds() - start;
}

// Cuts balls 0 to balls - 1 into `parts` runs, part p starting at first[p]
// (first[parts] = balls), so that the longest run's time in the last frame is
// least. A ball new to the frame counts as no time.
void split_frame::cut(int16_t balls, int parts, int16_t* first) const {
    // longest[p][n]: the least longest run when balls 0 to n - 1 make p runs.
    double sum[numshapes + 1] = {};
    for (int16_t n = 0; n < balls; ++n) sum[n + 1] = sum[n] + seconds_[n];
    double longest[most_threads + 1][numshapes + 1];
    int16_t start[most_threads + 1][numshapes + 1] = {};
    for (int16_t n = 0; n <= balls; ++n) longest[1][n] = sum[n];
    for (int p = 2; p <= parts; ++p)
        for (int16_t n = 0; n <= balls; ++n) {
            longest[p][n] = longest[p - 1][n];
            start[p][n] = n;
            for (int16_t s = 0; s < n; ++s) {
                const double worst = std::max(longest[p - 1][s], sum[n] - sum[s]);
                if (worst < longest[p][n]) {
                    longest[p][n] = worst;
                    start[p][n] = s;
                }
            }
        }
    first[parts] = balls;
    for (int p = parts; p >= 1; --p) first[p - 1] = p == 1 ? 0 : start[p][first[p]];
}

void split_frame::step_balls(demo_state& demo, shape_drawer draw) {
    const int16_t balls = demo.numtodraw;
    const int parts = std::min<int>(threads(), balls);
    last_parts_ = 1;
    if (parts < 2) {
        for (int16_t n = 0; n < balls; ++n) step_one(demo, n, draw);
        return;
    }
    int16_t first[most_threads + 1];
    cut(balls, parts, first);
    last_parts_ = 0;
    for (int p = 0; p < parts; ++p) last_parts_ += first[p + 1] > first[p] ? 1 : 0;
    demo_ = &demo;
    draw_ = draw;
    parts_ = parts;
    into_ = {vmem, depth1, depth2};
    for (int p = 1; p < parts; ++p) {
        helper& h = *helpers_[size_t(p - 1)];
        h.first = first[p];
        h.end = first[p + 1];
        if (h.first < h.end) h.thread.start(helper::draw, &h);
    }
    for (int16_t n = 0; n < first[1]; ++n) step_one(demo, n, draw);
    // Every helper that drew merges rows too, once all have drawn: each
    // thread its own rows, every helper's pixels there in the order of the
    // runs.
    merging_.clear();
    for (int p = 1; p < parts; ++p) {
        helper& h = *helpers_[size_t(p - 1)];
        if (h.first == h.end) continue;
        h.thread.finish();
        merging_.push_back(&h);
    }
    merge_step_ = 1 + static_cast<int>(merging_.size());
    for (size_t m = 0; m < merging_.size(); ++m) {
        merging_[m]->merge_phase = 1 + static_cast<int>(m);
        merging_[m]->thread.start(helper::merge, merging_[m]);
    }
    merge_rows(0);
    for (helper* h : merging_) h->thread.finish();
}

}  // namespace app
