// What the mouse and the keyboard did between two reads of the demo: the
// buttons held and those pressed since the last read (so that a click
// shorter than a frame is still seen), the motion added up, and the keys
// queued in order. A backend feeds it from its events; the platform calls
// read it.
#pragma once
#include <cstdint>
#include <deque>

namespace platform {

class input_latch {
  public:
    // Button bits as read_mouse_buttons gives them (1 left, 2 right, 4 middle).
    void press(uint8_t bit);
    void release(uint8_t bit);
    // Buttons pressed and let go again (a tap on a touch screen): seen by
    // the next read alone.
    void click(uint8_t bits) { pressed_since_ |= bits; }
    // Every button up: their releases may go to another window.
    void release_all() { down_ = 0; }
    void move(int32_t dx, int32_t dy);
    void key(int code) { keys_.push_back(code); }

    // The motion since the last read, each way held to 16 bits; clears it.
    void take_motion(int16_t& dx, int16_t& dy);
    // The buttons held and those pressed since the last read; clears the latter.
    uint8_t take_buttons();
    bool key_waiting() const { return !keys_.empty(); }
    // The first key queued, 0 when none.
    int take_key();

    // Drops pending motion and presses (the buttons held stay).
    void reset_mouse();
    // No button held or pressed, as when nothing shows the picture.
    void drop_buttons() { down_ = pressed_since_ = 0; }
    void clear_keys() { keys_.clear(); }

  private:
    std::deque<int> keys_;
    int64_t motion_x_ = 0, motion_y_ = 0;
    uint8_t down_ = 0;
    uint8_t pressed_since_ = 0;
};

}  // namespace platform
