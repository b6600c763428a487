#include "app/split_frame.h"

#include <algorithm>
#include <chrono>
#include <quorvex/render/target.h>

namespace app {
using namespace quorvex;

namespace {
double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// A helper thread, its target and its run of items.
struct split_frame::helper {
    split_frame* owner;
    draw_target target;
    int first = 0, end = 0;  // the run: items first to end - 1
    int merge_phase = 0;     // the rows it merges: y % merge_step == merge_phase
    helper_thread thread;

    static void draw(void* self) {
        auto& h = *static_cast<helper*>(self);
        split_frame& split = *h.owner;
        bind_target bound(h.target);
        // Each box is grown on this thread's own stack, plate by plate, and
        // stored once the item is done: the boxes of neighbouring items
        // share a cache line with other helpers' items.
        for (int n = h.first; n < h.end; ++n) {
            screen_box box;
            drawn_area = &box;
            split.run_one(n);
            split.drawn_[size_t(n)] = box;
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
        helper& h = *helpers_[size_t(p - 1)];
        for (int n = h.first; n < h.end; ++n)
            merge_frame(into_, h.target.planes(), drawn_[size_t(n)], phase, merge_step_);
    }
}

split_frame::split_frame(int threads) {
    for (int t = 1; t < threads && t < most_threads; ++t) {
        auto h = std::make_unique<helper>();
        h->owner = this;
        if (!h->thread.available() || h->target.empty()) break;
        helpers_.push_back(std::move(h));
    }
    merging_.reserve(helpers_.size());
}

split_frame::~split_frame() = default;

void split_frame::run_one(int item) {
    const double start = now_seconds();
    job_(context_, item);
    seconds_[size_t(item)] = now_seconds() - start;
}

// Cuts items 0 to items - 1 into `parts` runs, part p starting at first[p]
// (first[parts] = items), so that the longest run's time in the last frame
// is least.
void split_frame::cut(int items, int parts, int* first) {
    // longest(p, n): the least longest run when items 0 to n - 1 make p runs;
    // start(p, n): where the last of those runs starts.
    const size_t row = size_t(items) + 1;
    sum_.assign(row, 0.0);
    longest_.assign(size_t(parts + 1) * row, 0.0);
    start_.assign(size_t(parts + 1) * row, 0);
    auto longest = [&](int p, int n) -> double& { return longest_[size_t(p) * row + size_t(n)]; };
    auto start = [&](int p, int n) -> int& { return start_[size_t(p) * row + size_t(n)]; };
    for (int n = 0; n < items; ++n) sum_[size_t(n) + 1] = sum_[size_t(n)] + seconds_[size_t(n)];
    for (int n = 0; n <= items; ++n) longest(1, n) = sum_[size_t(n)];
    for (int p = 2; p <= parts; ++p)
        for (int n = 0; n <= items; ++n) {
            longest(p, n) = longest(p - 1, n);
            start(p, n) = n;
            for (int s = 0; s < n; ++s) {
                const double worst = std::max(longest(p - 1, s), sum_[size_t(n)] - sum_[size_t(s)]);
                if (worst < longest(p, n)) {
                    longest(p, n) = worst;
                    start(p, n) = s;
                }
            }
        }
    first[parts] = items;
    for (int p = parts; p >= 1; --p) first[p - 1] = p == 1 ? 0 : start(p, first[p]);
}

void split_frame::run(int items, item_job job, void* context) {
    if (items < 1) return;
    if (seconds_.size() < size_t(items)) {
        seconds_.resize(size_t(items), 0.0);
        drawn_.resize(size_t(items));
    }
    job_ = job;
    context_ = context;
    const int parts = std::min(threads(), items);
    last_parts_ = 1;
    if (parts < 2) {
        for (int n = 0; n < items; ++n) run_one(n);
        return;
    }
    int first[most_threads + 1];
    cut(items, parts, first);
    last_parts_ = 0;
    for (int p = 0; p < parts; ++p) last_parts_ += first[p + 1] > first[p] ? 1 : 0;
    parts_ = parts;
    into_ = {vmem, depth1, depth2};
    for (int p = 1; p < parts; ++p) {
        helper& h = *helpers_[size_t(p - 1)];
        h.first = first[p];
        h.end = first[p + 1];
        if (h.first < h.end) h.thread.start(helper::draw, &h);
    }
    for (int n = 0; n < first[1]; ++n) run_one(n);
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
