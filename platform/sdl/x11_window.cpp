#include "platform/sdl/x11_window.h"

#if defined(QUORVEX_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace platform::x11 {

#if defined(QUORVEX_X11)
namespace {

Display* watched_display = nullptr;
Window watched = 0;
bool gone = false;
XErrorHandler earlier_handler = nullptr;
bool handler_installed = false;
// A missing window or drawable not known to be ours, held until it is known
// whether ours still exists.
bool held = false;
XErrorEvent held_error;

// Xlib's own handler ends the program at the first error. Requests that
// still name our window after it was destroyed from outside (SDL's
// presenting, input grabs, its clean-up) fail harmlessly. The server does
// not always say which window was missing, so such an error is held, and
// goes on to the handler that was there before, as any other error does at
// once, only if our window turns out to be still there.
extern "C" int on_x_error(Display* display, XErrorEvent* error) {
    if (watched != 0 && display == watched_display &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        if (gone || error->resourceid == watched) {
            gone = true;
        } else if (!held) {
            held = true;
            held_error = *error;
        }
        return 0;
    }
    return earlier_handler ? earlier_handler(display, error) : 0;
}

// Settles a held error: our window gone, or the error passed on.
void settle() {
    if (!held || gone) {
        held = false;
        return;
    }
    XWindowAttributes a;
    const bool there = XGetWindowAttributes(watched_display, watched, &a) != 0;
    XErrorEvent error = held_error;
    held = false;
    if (!there) gone = true;
    else if (earlier_handler) earlier_handler(watched_display, &error);
}

bool x11_of(SDL_Window* window, Display*& display, Window& id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return display && id;
}

}  // namespace

void watch(SDL_Window* window) {
    Display* display = nullptr;
    Window id = 0;
    if (!x11_of(window, display, id)) return;
    if (!handler_installed) {
        earlier_handler = XSetErrorHandler(on_x_error);
        handler_installed = true;
    }
    watched_display = display;
    watched = id;
    gone = false;
    held = false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void look_at(const SDL_SysWMmsg* message) {
    if (message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify &&
        message->msg.x11.event.xdestroywindow.window == watched && watched != 0)
        gone = true;
}

bool window_gone() {
    settle();
    return gone;
}

bool real_size(SDL_Window* window, int& width, int& height) {
    Display* display = nullptr;
    Window id = 0;
    if (gone || !x11_of(window, display, id)) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, id, &a) || gone) return false;
    width = a.width;
    height = a.height;
    return true;
}

#else

void watch(SDL_Window*) {}
void look_at(const SDL_SysWMmsg*) {}
bool window_gone() { return false; }
bool real_size(SDL_Window*, int&, int&) { return false; }

#endif

}  // namespace platform::x11
