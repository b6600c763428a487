/*
 * Clears, presents and merges frames with their depth planes, and tracks the part of the screen a
 * thread has drawn in. Clearing and presenting ask target_ready first, so a thread lacking one of
 * its three buffers gets an error message instead of a write through null. The note functions need
 * only drawn_area, and the box they grow is of the type that bounds merge_frame's work.
 * merge_frame uses just the planes passed to it, never the thread's own pointers, and hands them
 * to merge_pixels sixteen pixels at a time.
 */
#include <quorvex/render/buffers.h>

#include <cstring>
#include <quorvex/error.h>
#include <quorvex/machine/adapter.h>
// The fast wing merges with SSE2, the plain build pixel by pixel.
#ifdef QUORVEX_FAST_RENDERER
#include <quorvex/render/fast/merge.h>
#endif

namespace quorvex {

uint8_t* mcgamem = adapter::display_memory;
constinit thread_local uint8_t* vmem = nullptr;
constinit thread_local uint8_t* depth1 = nullptr;
constinit thread_local uint8_t* depth2 = nullptr;
constinit thread_local screen_box* drawn_area = nullptr;

bool target_ready() {
    if (vmem && depth1 && depth2) [[likely]]
        return true;
    set_error({}, "no drawing target on this thread (quorvex::bind_target gives one)");
    return false;
}

void cls() {
    if (target_ready()) std::memset(vmem, 0, screen_bytes);
}

void update_screen() {
    if (target_ready()) std::memcpy(mcgamem, vmem, screen_bytes);
}

void cleardepth() {
    if (!target_ready()) return;
    std::memset(depth1, 0xFF, screen_bytes);
    std::memset(depth2, 0xFF, screen_bytes);
}

void note_drawn_box(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    if (!drawn_area) return;
    // Past 16 bits a column or row may wrap onto any other.
    if (left <= INT16_MIN || right >= INT16_MAX || top <= INT16_MIN || bottom >= INT16_MAX) {
        left = top = 0;
        right = screen_width - 1;
        bottom = screen_height - 1;
    }
    left = left > 0 ? left : 0;
    top = top > 0 ? top : 0;
    right = right < screen_width - 1 ? right : screen_width - 1;
    bottom = bottom < screen_height - 1 ? bottom : screen_height - 1;
    // A drawing wholly off screen leaves the clipping inverted: columns 400 to 410 become left
    // 400, right 319. Without this return the box's right bound would still grow to 319.
    if (left > right || top > bottom) return;
    screen_box& box = *drawn_area;
    if (left < box.left) box.left = static_cast<int16_t>(left);
    if (right > box.right) box.right = static_cast<int16_t>(right);
    if (top < box.top) box.top = static_cast<int16_t>(top);
    if (bottom > box.bottom) box.bottom = static_cast<int16_t>(bottom);
}

void note_drawn_polygon(const pointtype<int16_t>* point, int16_t numpoints) {
    if (!drawn_area || numpoints < 1) return;
    int32_t minx = point[0].x, maxx = minx, miny = point[0].y, maxy = miny;
    for (int16_t n = 1; n < numpoints; ++n) {
        minx = point[n].x < minx ? point[n].x : minx;
        maxx = point[n].x > maxx ? point[n].x : maxx;
        miny = point[n].y < miny ? point[n].y : miny;
        maxy = point[n].y > maxy ? point[n].y : maxy;
    }
    // The sums are 32-bit, so the spare column cannot wrap: a corner at x = -32767 gives left
    // -32768, which notes the whole screen.
    note_drawn_box(minx - 1, maxx + 1, miny, maxy);
}

namespace {
constexpr int merge_lanes = 16;  // pixels merged at once

// Merges the sixteen pixels from buffer offset at.
inline void merge_pixels(int32_t at, const frame_planes& into, const frame_planes& from) {
#ifdef QUORVEX_FAST_RENDERER
    fast::merge_sixteen(at, into, from);
#else
    for (int32_t p = at; p < at + merge_lanes; ++p) {
        // At equal depths the pixel of into stays, as the test is strict.
        if ((from.high[p] << 8 | from.low[p]) < (into.high[p] << 8 | into.low[p])) {
            into.colour[p] = from.colour[p];
            into.high[p] = from.high[p];
            into.low[p] = from.low[p];
        }
        from.high[p] = from.low[p] = 0xFF;
    }
#endif
}
}  // namespace

void merge_frame(const frame_planes& into, const frame_planes& from, const screen_box& box, int row_phase,
                 int row_step) {
    // A row_step of 0 would divide by zero below.
    if (box.empty() || row_step < 1) return;
    // Sixteen columns at a time; a pixel merged twice stays merged (its
    // other depth is 65535 by then), so the last group may overlap the one
    // before, and a box narrower than a group is merged as one.
    int32_t left = box.left < 0 ? 0 : box.left, right = box.right < screen_width ? box.right : screen_width - 1;
    const int32_t top = box.top < 0 ? 0 : box.top, bottom = box.bottom < screen_height ? box.bottom : screen_height - 1;
    if (right - left + 1 < merge_lanes) {
        // Columns 310 to 315 become 304 to 319, so the group stays on its row.
        left = left < screen_width - merge_lanes ? left : screen_width - merge_lanes;
        right = left + merge_lanes - 1;
    }
    // The second remainder keeps the offset from going negative: top 5, row_phase 1 and row_step 3
    // give -1, then 2, so the first row is 7.
    const int32_t first = top + ((row_phase - top % row_step) % row_step + row_step) % row_step;
    for (int32_t y = first; y <= bottom; y += row_step) {
        const int32_t row = pixel_at(0, y);
        for (int32_t x = left;; x += merge_lanes) {
            // For columns 0 to 19 the second group moves back from 16 to 4 and ends at 19.
            if (x + merge_lanes > right + 1) x = right + 1 - merge_lanes;
            merge_pixels(row + x, into, from);
            if (x + merge_lanes > right) break;
        }
    }
}

}  // namespace quorvex
