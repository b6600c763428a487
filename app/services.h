// Video, mouse, timer and console services as the demo calls them,
// provided over the platform backend.
#pragma once
#include <cstdint>
#include <quorvex/geometry/geoclass.h>

namespace app {
using namespace quorvex;

// Last mouse motion read by readmousediff.
extern vectortype<int16_t> mousediff;

// Switches the video mode: 19 opens the picture, any other mode closes it.
void initscrn(int8_t mode);
// The mode in force: 19 only while the picture really exists, else 3.
uint8_t csmode();
// Resets the mouse driver.
void initmouse();
// Reads the motion since the last read into mousediff (z fields untouched).
void readmousediff();
// Current button mask: bit 0 left, bit 1 right, bit 2 middle.
int8_t buttonpressed();
// Timer tick counter, about 18.2 ticks a second, wrapping at 65536.
uint16_t counter();
// Lets the process sleep while a caller polls counter() for a change.
void waittick();
// True when a key is waiting; does not consume it.
bool kbhit();
// Reads one waiting key without echo.
int getch();

}  // namespace app
