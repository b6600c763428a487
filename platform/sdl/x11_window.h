// What the X server itself knows of the demo's window, where SDL shows it
// through X11: its real size, and whether it still exists. Elsewhere (no
// X11 at build time, another video driver) nothing is known and SDL's own
// view holds.
#pragma once
#include <SDL.h>

namespace platform::x11 {

// Starts watching the window: once it is destroyed from outside, errors
// about it no longer end the program and window_gone() says so.
void watch(SDL_Window* window);
// Looks at a window-system event (SDL_SYSWMEVENT) for the window's end.
void look_at(const SDL_SysWMmsg* message);
// True once the watched window was destroyed by someone else.
bool window_gone();
// The window's size as the server has it; false when not known.
bool real_size(SDL_Window* window, int& width, int& height);

}  // namespace platform::x11
