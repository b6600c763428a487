// The picture scaled by us straight into the window's surface, where no
// accelerated renderer is: nearest-neighbour scaling, the largest picture
// of the right shape, centred, black bars around it. Writing the window's
// millions of pixels is most of what presenting costs, and from one frame to
// the next most of the picture (the black ground, balls that moved a little)
// stays as it was; so the surface is kept as it was shown, and a frame
// rewrites and sends only what changed. Frame pixels are compared and
// rewritten in groups of four: at the usual scale of four a group fills
// whole cache lines of each window row, which stores past the cache write
// best.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/picture_place.h"
#include "platform/sdl/sdl_parts.h"
#include "platform/sdl/stream_copy.h"
#include "platform/sdl/x11_window.h"

using namespace quorvex;

namespace platform::sdl {

namespace {

bool surface_ready = false;  // the window surface is the way in

// What the window surface shows.
struct shown_picture {
    SDL_Surface* surface = nullptr;
    void* pixels = nullptr;
    int surface_w = 0, surface_h = 0, pitch = 0;
    int left = 0, top = 0, w = 0, h = 0;        // the picture in the window
    std::vector<uint32_t> row;                  // pixels of one picture row
    int first_column[adapter::width + 1] = {};  // first picture column showing each frame column
    int first_row[adapter::height + 1] = {};    // and row
    int column_width = 0;                       // window pixels of every frame column, 0 when they differ
    uint32_t lut[256] = {};                     // window pixel of each palette index
    uint8_t frame[adapter::frame_bytes] = {};   // the frame on show
};
shown_picture shown;

constexpr int group = 4;
static_assert(adapter::width % group == 0);

uint32_t group_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The picture's place and the column and row maps, for a new surface or
// window size. The picture goes where the window really is: the surface is
// made in the size SDL believes, which the window may never have got, and
// the server then shows only its top left.
void lay_out(SDL_Surface* s) {
    int area_w = s->w, area_h = s->h, real_w = 0, real_h = 0;
    if (x11::real_size(window, real_w, real_h) && real_w > 0 && real_h > 0) {
        area_w = std::min(area_w, real_w);
        area_h = std::min(area_h, real_h);
    }
    const SDL_Rect place = letterbox(area_w, area_h);
    shown.w = place.w;
    shown.h = place.h;
    shown.left = place.x;
    shown.top = place.y;
    // Each window pixel shows the frame pixel under its centre.
    shown.row.resize(static_cast<size_t>(shown.w));
    scaler_map(shown.w, adapter::width, shown.first_column);
    scaler_map(shown.h, adapter::height, shown.first_row);
    shown.column_width = shown.first_column[1];
    for (int c = 0; c < adapter::width; ++c)
        if (shown.first_column[c + 1] - shown.first_column[c] != shown.column_width) shown.column_width = 0;
    picture_placed = true;
    shown.surface = s;
    shown.pixels = s->pixels;
    shown.surface_w = s->w;
    shown.surface_h = s->h;
    shown.pitch = s->pitch;
}

// Frame columns [a, b] as window pixels, each K wide, from `to` on.
template <int K> void widen(uint32_t* to, const uint8_t* src, int a, int b) {
    for (int c = a; c <= b; ++c, to += K) {
        const uint32_t pixel = shown.lut[src[c]];
        for (int k = 0; k < K; ++k) to[k] = pixel;
    }
}

// Writes frame columns [a, b] of frame row r into every window row that
// shows it; the window rectangle written, empty when none shows them.
SDL_Rect write_run(SDL_Surface* s, const uint8_t* src, int r, int a, int b) {
    const int x0 = shown.first_column[a], x1 = shown.first_column[b + 1];
    const int y0 = shown.first_row[r], y1 = shown.first_row[r + 1];
    if (x0 == x1 || y0 == y1) return {0, 0, 0, 0};
    // Made once in a row that stays in the cache, then copied to each window
    // row, so the window's memory is only written.
    uint32_t* made = shown.row.data();
    switch (shown.column_width) {
        case 2: widen<2>(made + x0, src, a, b); break;
        case 3: widen<3>(made + x0, src, a, b); break;
        case 4: widen<4>(made + x0, src, a, b); break;
        case 5: widen<5>(made + x0, src, a, b); break;
        case 6: widen<6>(made + x0, src, a, b); break;
        default:
            for (int c = a; c <= b; ++c) {
                const uint32_t pixel = shown.lut[src[c]];
                for (int x = shown.first_column[c]; x < shown.first_column[c + 1]; ++x) made[x] = pixel;
            }
    }
    auto* first = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(shown.top + y0) * s->pitch +
                  (shown.left + x0) * 4;
    for (int y = y0; y < y1; ++y)
        copy_out(reinterpret_cast<uint32_t*>(first + static_cast<ptrdiff_t>(y - y0) * s->pitch), made + x0, x1 - x0);
    return {shown.left + x0, shown.top + y0, x1 - x0, y1 - y0};
}

}  // namespace

bool open_surface() {
    // Blit the surface to the window directly, not through OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* s = SDL_GetWindowSurface(window);
    surface_ready = s && s->format->BytesPerPixel == 4;
    return surface_ready;
}

void close_surface() {
    surface_ready = false;
    shown.surface = nullptr;
}

bool surface_in_use() { return surface_ready; }

void present_surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window);  // made anew after a resize
    if (!s || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0) return;
    if (!picture_placed || s != shown.surface || s->pixels != shown.pixels || s->w != shown.surface_w ||
        s->h != shown.surface_h || s->pitch != shown.pitch) {
        lay_out(s);
        picture_valid = false;
    }
    uint32_t lut[256];
    colour_lookup(s->format, lut);
    if (std::memcmp(lut, shown.lut, sizeof lut) != 0) {
        std::memcpy(shown.lut, lut, sizeof lut);
        picture_valid = false;
    }

    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    const uint8_t* frame = adapter::display_memory;
    if (!picture_valid) {
        const int w = shown.w, h = shown.h, left = shown.left, top = shown.top;
        const SDL_Rect bars[4] = {{0, 0, s->w, top},
                                  {0, top + h, s->w, s->h - top - h},
                                  {0, top, left, h},
                                  {left + w, top, s->w - left - w, h}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_FillRect(s, &bar, SDL_MapRGB(s->format, 0, 0, 0));
        for (int r = 0; r < adapter::height; ++r) write_run(s, frame + r * adapter::width, r, 0, adapter::width - 1);
        stores_done();
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        own_part_done();
        SDL_UpdateWindowSurface(window);
        std::memcpy(shown.frame, frame, sizeof shown.frame);
        picture_valid = true;
        return;
    }

    // One rectangle per frame row that changed, from its first changed
    // group to its last.
    SDL_Rect sent[adapter::height];
    int count = 0;
    for (int r = 0; r < adapter::height; ++r) {
        const uint8_t* now = frame + r * adapter::width;
        uint8_t* was = shown.frame + r * adapter::width;
        if (std::memcmp(now, was, adapter::width) == 0) continue;
        bool changed[adapter::width / group + 1];
        for (int g = 0; g < adapter::width / group; ++g)
            changed[g] = group_at(now + g * group) != group_at(was + g * group);
        changed[adapter::width / group] = false;
        int left_edge = -1, right_edge = -1;
        for (int g = 0; g < adapter::width / group;) {
            if (!changed[g]) {
                ++g;
                continue;
            }
            int last = g;
            while (changed[last + 1]) ++last;
            const SDL_Rect done = write_run(s, now, r, g * group, last * group + group - 1);
            g = last + 1;
            if (done.w > 0) {
                if (left_edge < 0) left_edge = done.x;
                right_edge = done.x + done.w;
            }
        }
        std::memcpy(was, now, adapter::width);
        if (left_edge >= 0)
            sent[count++] = {left_edge, shown.top + shown.first_row[r], right_edge - left_edge,
                             shown.first_row[r + 1] - shown.first_row[r]};
    }
    stores_done();
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    own_part_done();
    if (count > 0) SDL_UpdateWindowSurfaceRects(window, sent, count);
}

}  // namespace platform::sdl
