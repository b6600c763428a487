// The operating-system side of the demo: a window showing the display
// memory, a mouse, a key queue and a tick clock. Two backends implement it
// (SDL2 and headless); an executable links exactly one of them.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Opens the 320x200 picture (video mode 19); false when no display exists.
bool open_display();
// Closes it again (back to the text mode); harmless when not open.
void close_display();
// True while the picture and everything needed to show it exist.
bool display_is_open();
// Why the last open_display failed, for one line on standard error.
std::string display_error();

// Shows adapter::display_memory through the adapter's colour table; the
// frame loop calls it once a frame, after the frame copy.
void present();

// Resets the mouse: drops pending motion and presses.
void reset_mouse();
// Motion since the previous read, right and down positive; clears it.
void read_mouse_motion(int16_t& dx, int16_t& dy);
// Button mask: bit 0 left, bit 1 right, bit 2 middle.
uint8_t read_mouse_buttons();

// True when a key (or a close request, SIGINT, SIGTERM) is queued.
bool key_waiting();
// Takes one key from the queue (0 when empty); never blocks.
int take_key();

// Timer ticks (1193182 / 65536 per second), low 16 bits, wrapping.
uint16_t ticks();
// Sleeps until the tick counter is due to change; called while polling it.
void wait_for_tick();
// True when the ticks follow the clock, so that frames come one a tick;
// false when each wait moves them on at once (a scripted run draws its
// frames back to back).
bool frames_paced();

}  // namespace platform
