// The off-screen frame buffer and the two-plane 16-bit depth buffer.
// All are the display's size, one byte per pixel; pixel (x, y) is at
// pixel_at(x, y) = y * 320 + x.
//
// The library allocates none of them here: the caller provides three
// arrays of screen_bytes bytes each (render/target.h's draw_target is one
// way) and points vmem, depth1 and depth2 at them. The three pointers are
// the calling thread's own and null on every new thread; until a thread has
// all three, clearing, presenting and drawing do nothing (target_ready).
//
// Depths grow away from the viewer and compare as unsigned 16-bit numbers:
// a pixel is drawn only where the stored depth is greater than its own, and
// 65535 (after cleardepth) means nothing drawn yet. A negative depth, from a
// shape nearer than z = 0, reads as 32768 or more, so it is drawn behind
// every shape at depth 0 to 32767.
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/machine/adapter.h>

namespace quorvex {

// The frame's size is the display memory's (adapter.h), stated there once.
constexpr int screen_width = adapter::width;
constexpr int screen_height = adapter::height;
constexpr int screen_bytes = adapter::frame_bytes;

// The screen's centre, about which shapes are seen in perspective.
constexpr int16_t screen_centre_column = screen_width / 2;
constexpr int16_t screen_centre_row = screen_height / 2;

// Where pixel (x, y) lies in the frame and in each depth plane.
constexpr int32_t pixel_at(int32_t x, int32_t y) { return y * screen_width + x; }
// readdepth and writedepth index the planes with a 16-bit offset, as the
// depth buffer was addressed: a larger frame would wrap it.
static_assert(screen_bytes <= 0x10000, "the depth planes' 16-bit offsets must reach every pixel");

extern uint8_t* mcgamem;  // the display memory the frame is copied to; one for the whole program
// The buffers drawing goes to are each thread's own, so that two threads can
// draw parts of one frame at once, each into buffers of its own. A new
// thread starts with all three null; render/target.h binds them.
extern constinit thread_local uint8_t* vmem;    // off-screen frame of palette indices
extern constinit thread_local uint8_t* depth1;  // high bytes of each pixel's depth
extern constinit thread_local uint8_t* depth2;  // low bytes of each pixel's depth

// True when the calling thread has all three buffers. When it has not, it
// leaves "no drawing target on this thread" in last_error() too: every call
// that draws or clears checks this once and, without a target, returns
// having drawn nothing.
bool target_ready();

// Fills the frame with colour 0 (nothing without a target).
void cls();
// Copies the frame to the display memory (the backend's present shows it;
// nothing without a target). The display is shared: one thread presents.
void update_screen();
// Sets every depth to 65535, nothing drawn yet (nothing without a target).
void cleardepth();
// Depth of an on-screen pixel; callers keep 0 <= x <= 319, 0 <= y <= 199
// and have a target: unlike the drawing calls this checks nothing (the
// renderers clip before they call).
inline uint16_t readdepth(int16_t x, int16_t y) {
    uint16_t mempos = static_cast<uint16_t>(pixel_at(x, y));
    return static_cast<uint16_t>(depth1[mempos] * 256 + depth2[mempos]);
}
// A box of screen pixels, bounds included; empty while left > right.
struct screen_box {
    int16_t left = screen_width, right = -1, top = screen_height, bottom = -1;
    bool empty() const { return left > right || top > bottom; }
};

// Where this thread notes the screen it may have drawn in, when a caller
// has asked it to (the frame step does when two threads draw one frame):
// every span, polygon and line the renderers draw grows *drawn_area to hold
// their pixels. Null (the default): nothing is noted.
extern constinit thread_local screen_box* drawn_area;
// Grows *drawn_area by columns left to right of rows top to bottom, clipped
// to the screen; a drawing whose coordinates could wrap notes the whole
// screen.
void note_drawn_box(int32_t left, int32_t right, int32_t top, int32_t bottom);
// note_drawn_box for a polygon: its corners' rows, and their columns with
// one to spare each way, which is as far as the walkers go.
void note_drawn_polygon(const pointtype<int16_t>* point, int16_t numpoints);

// A frame's colour plane and its depth's high and low planes.
struct frame_planes {
    uint8_t* colour;
    uint8_t* high;
    uint8_t* low;
};
// Merges a frame drawn apart into another within box: a pixel of `into`
// takes the colour and depth of `from` where that depth is less than its
// own, as drawing the polygons of `from` after its own would have left it.
// The depths of `from` there are then reset to 65535, ready for its next
// frame. Only the box's rows y with y % row_step == row_phase are merged,
// so that several threads can share one merge; a box narrower than sixteen
// columns may merge a few pixels beside it too, which leaves them as a
// merge of theirs would.
void merge_frame(const frame_planes& into, const frame_planes& from, const screen_box& box, int row_phase = 0,
                 int row_step = 1);

// Stores a pixel's depth; the same bounds as readdepth, unchecked.
inline void writedepth(int16_t x, int16_t y, uint16_t value) {
    uint16_t mempos = static_cast<uint16_t>(pixel_at(x, y));
    depth1[mempos] = static_cast<uint8_t>(value >> 8);
    depth2[mempos] = static_cast<uint8_t>(value);
}

}  // namespace quorvex
