// The platform interface of the headless executables: the scripted run.
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace platform {
namespace run = headless::scripted;

bool open_display() { return run::open_display(); }
void close_display() { run::close_display(); }
bool display_is_open() { return run::display_is_open(); }
std::string display_error() { return run::display_error(); }
// With the display closed this neither calls the sink nor moves on to the next script entry.
void present() { run::present(); }
void reset_mouse() { run::reset_mouse(); }
// Gives zeros until reset_mouse has been called, and on a second read before the next present or
// reset.
void read_mouse_motion(int16_t& dx, int16_t& dy) { run::read_mouse_motion(dx, dy); }
uint8_t read_mouse_buttons() { return run::read_mouse_buttons(); }
bool key_waiting() { return run::key_waiting(); }
int take_key() { return run::take_key(); }
uint16_t ticks() { return run::ticks(); }
void wait_for_tick() { run::wait_for_tick(); }
// Waiting adds one to the tick count and returns at once.
bool frames_paced() { return false; }

}  // namespace platform
