#include "platform/x11_window.h"

#if defined(QUORVEX_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace platform::x11 {

#if defined(QUORVEX_X11)
namespace {

Window watched = 0;
bool gone = false;
XErrorHandler earlier_handler = nullptr;
bool handler_installed = false;

// Xlib's own handler ends the program at the first error. Requests that
// still name our window after it was destroyed from outside (SDL's
// presenting, input grabs, its clean-up) fail harmlessly; any other error
// goes on to the handler that was there before.
extern "C" int on_x_error(Display* display, XErrorEvent* error) {
    if (watched != 0 && error->resourceid == watched &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        gone = true;
        return 0;
    }
    return earlier_handler ? earlier_handler(display, error) : 0;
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
    watched = id;
    gone = false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void look_at(const SDL_SysWMmsg* message) {
    if (message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify &&
        message->msg.x11.event.xdestroywindow.window == watched && watched != 0)
        gone = true;
}

bool window_gone() { return gone; }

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
