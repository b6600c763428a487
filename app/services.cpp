/*
 * Gives the demo its screen mode, mouse, tick and key calls by passing each on to the platform
 * layer.
 */
#include "app/services.h"
#include "platform/platform.h"

namespace app {
using namespace quorvex;

vectortype<int16_t> mousediff;

namespace {
constexpr uint8_t text_mode = 3;
constexpr uint8_t graphics_mode = 19;
}  // namespace

// A mode other than 19 closes the display, so passing back what csmode gave earlier restores that
// state.
void initscrn(int8_t mode) {
    if (static_cast<uint8_t>(mode) == graphics_mode) platform::open_display();
    else platform::close_display();
}

uint8_t csmode() { return platform::display_is_open() ? graphics_mode : text_mode; }

void initmouse() { platform::reset_mouse(); }

void readmousediff() {
    int16_t x = 0, y = 0;
    platform::read_mouse_motion(x, y);
    // Stored as a line from (0, 0) to (x, y), so end points and deltas agree.
    mousediff.x2 = x;
    mousediff.deltax = x;
    mousediff.y2 = y;
    mousediff.deltay = y;
    mousediff.x1 = 0;
    mousediff.y1 = 0;
}

int8_t buttonpressed() { return static_cast<int8_t>(platform::read_mouse_buttons()); }

uint16_t counter() { return platform::ticks(); }

void waittick() { platform::wait_for_tick(); }

bool kbhit() { return platform::key_waiting(); }

int getch() { return platform::take_key(); }

}  // namespace app
