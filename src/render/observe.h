// Looking inside the renderer: what each pixel and each plate went through
// while a frame was drawn.
//
// A thread that binds a frame_observer has its drawing done by the plain
// renderer (render/plain/), whose pixels are exactly the fast one's, and
// the observer is told of every depth test: how many plates were tested at
// each pixel, which plate last wrote it, and for each plate what became of
// it. A thread with no observer draws as ever; the renderer's entry points
// then pay one thread-local read each and nothing per pixel.
//
//     quorvex::frame_observer seen;
//     seen.number_plates(shape);               // right after load: file order
//     {
//         quorvex::bind_target bound(frame, light);
//         quorvex::bind_observer watched(seen);  // this thread's drawing is observed
//         seen.set_ball(0);
//         shape.draw();
//     }
//     int32_t who = seen.writer_at(160, 100);  // -1, or an index into plates()
//
// The observer keeps what it saw until clear(); clear it before each frame.
// It belongs to one thread at a time.
#pragma once
#include <quorvex/version.h>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

// What became of a plate handed to the renderer.
enum class plate_fate : uint8_t {
    wrote_pixels,    // it won the depth test at one pixel or more
    won_none,        // its pixels were all tested and all lost to nearer ones
    off_screen,      // none of its pixels reached the depth test
    too_few_corners  // fewer than three corners: no area, nothing tested
};
inline constexpr int plate_fate_count = 4;
// "wrote pixels", "won none", "off screen", "too few corners".
const char* fate_name(plate_fate fate);
// The same as one word for JSON and file names: "wrote", "won-none",
// "off-screen", "too-few-corners".
const char* fate_word(plate_fate fate);

// One plate (or polygon, span or line drawn on its own) as it was drawn.
struct observed_plate {
    // The ball the caller named with set_ball (-1 when none was named).
    int16_t ball = -1;
    // The plate's index in its shape as loaded (see number_plates); for a
    // polygon, span or line drawn on its own, its place among those drawn
    // since set_ball.
    int32_t plate = -1;
    // The palette index it was filled with (its base colour shaded by the
    // light); a plate of fewer than three corners keeps its base colour.
    uint8_t colour = 0;
    plate_fate fate = plate_fate::off_screen;
    int32_t tested = 0;   // its pixels put to the depth test
    int32_t written = 0;  // those that won it
    // Its corners on the screen (column, row, depth), as filled:
    // corners()[first_corner] on, screen_corners of them (0 for a span or
    // a line, and for a plate that was not placed on the screen).
    uint32_t first_corner = 0;
    uint16_t screen_corners = 0;
};

// One depth test at the watched pixel.
struct pixel_touch {
    uint32_t plate;  // index into frame_observer::plates()
    uint16_t depth;  // the plate's depth there
    uint16_t met;    // the depth stored there when it came
    bool won;        // met > depth: the plate's colour and depth were stored
};

class frame_observer {
  public:
    // Called after each plate is drawn, with its record; the frame in the
    // target then holds every plate drawn so far.
    using plate_done = std::function<void(const observed_plate&)>;

    frame_observer();

    // Forgets the frame: every count 0, no writers, no plates, no history.
    // The plate numbers, the watched pixel and the call after each plate stay.
    void clear();

    // The ball the plates drawn from now on belong to (any number the
    // caller uses; the demo gives each ball's index, 0 to 15).
    void set_ball(int16_t ball);
    int16_t ball() const { return ball_; }

    // Takes the shape's plates in their present order as their numbers,
    // which the depth sort of later draws does not change (a plate is known
    // by its corner-pointer array, which travels with it). Call it right
    // after loading, while the order is the file's. A shape drawn without
    // numbers has its plates numbered by their order when its draw began.
    // False when memory runs short. The numbers name pointer arrays: call
    // forget_plate_numbers before a numbered shape is released.
    bool number_plates(const shapetype& shape);
    void forget_plate_numbers() { numbers_.clear(); }

    // Keeps the history of pixel (x, y): every depth test made there, in
    // order. Off the screen, or by unwatch, nothing is kept.
    void watch(int x, int y);
    void unwatch() { watched_ = -1; }
    bool watching() const { return watched_ >= 0; }
    // The watched pixel; false (x and y unchanged) when none is.
    bool watched(int& x, int& y) const {
        if (watched_ < 0) return false;
        x = watched_ % width;
        y = watched_ / width;
        return true;
    }

    // Keeps the history of every pixel as well (one entry per depth test,
    // about 100 000 for a frame of sixteen balls), so that any pixel's can be
    // asked for after the frame is drawn.
    void watch_all(bool all) { all_ = all; }
    bool watching_all() const { return all_; }

    void after_each_plate(plate_done call) { after_plate_ = std::move(call); }

    // What was seen since clear().
    const std::vector<observed_plate>& plates() const { return plates_; }
    const std::vector<pointtype<int16_t>>& corners() const { return corners_; }
    const std::vector<pixel_touch>& history() const { return history_; }
    // Pixel (x, y)'s history: the watched pixel's, or with watch_all any
    // pixel's; empty for another pixel.
    std::vector<pixel_touch> history_at(int x, int y) const;
    // Depth tests at pixel (x, y), up to 255 (more count as 255).
    uint8_t tests_at(int x, int y) const { return tests_[size_t(y * width + x)]; }
    // The plate that last wrote pixel (x, y): an index into plates(), or -1.
    int32_t writer_at(int x, int y) const { return writer_[size_t(y * width + x)]; }
    // How many plates met each fate, indexed by plate_fate.
    std::array<int32_t, plate_fate_count> fate_counts() const;

    // The renderer's side: the plain renderer reports what it does through
    // these. open_plate starts a record unless one is open (a plate's
    // polygon and spans belong to the plate) and says whether it did;
    // the caller that opened it closes it.
    bool open_plate(uint8_t colour, bool has_area);
    void set_colour(uint8_t colour);
    void set_screen_corners(const pointtype<int16_t>* point, uint16_t count);
    void close_plate();
    // The number the next plate opened gets (the drawing of a shape sets it).
    void number_next(int32_t plate) { next_number_ = plate; }
    // Plate numbers of a shape about to be sorted and drawn: fills `out`
    // with each plate's number by its place now (number_plates' where known).
    void numbers_of(const shapetype& shape, std::vector<std::pair<pointtype<float>**, int32_t>>& out) const;
    // One depth test at (x, y), on the screen.
    void tested(int32_t x, int32_t y, uint16_t depth, uint16_t met, bool won) {
        const size_t p = size_t(y * width + x);
        if (tests_[p] < 255) ++tests_[p];
        observed_plate& plate = plates_.back();
        ++plate.tested;
        if (won) {
            ++plate.written;
            writer_[p] = static_cast<int32_t>(plates_.size() - 1);
        }
        const pixel_touch touch{uint32_t(plates_.size() - 1), depth, met, won};
        if (int32_t(p) == watched_) history_.push_back(touch);
        if (all_) every_.emplace_back(int32_t(p), touch);
    }

  private:
    static constexpr int width = 320, height = 200;
    std::vector<uint8_t> tests_;
    std::vector<int32_t> writer_;
    std::vector<observed_plate> plates_;
    std::vector<pointtype<int16_t>> corners_;
    std::vector<pixel_touch> history_;
    std::vector<std::pair<int32_t, pixel_touch>> every_;  // with watch_all: each test and its pixel
    // Numbered pointer arrays, sorted by address.
    std::vector<std::pair<pointtype<float>**, int32_t>> numbers_;
    plate_done after_plate_;
    int32_t watched_ = -1;
    int16_t ball_ = -1;
    int32_t loose_ = 0;  // polygons, spans and lines drawn on their own since set_ball
    int32_t next_number_ = -1;
    bool open_ = false;
    bool all_ = false;
};

// The calling thread's observer; null on every new thread (nothing observed).
extern constinit thread_local frame_observer* current_observer;

// For its lifetime, makes an observer the calling thread's (or none, for
// null); when it ends, the thread's previous one is back. Bindings nest;
// end them in the reverse order, on the thread that made them.
class bind_observer {
  public:
    explicit bind_observer(frame_observer* observer) : saved_(current_observer) { current_observer = observer; }
    explicit bind_observer(frame_observer& observer) : bind_observer(&observer) {}
    bind_observer(const bind_observer&) = delete;
    bind_observer& operator=(const bind_observer&) = delete;
    ~bind_observer() { current_observer = saved_; }

  private:
    frame_observer* saved_;
};

}  // namespace quorvex
