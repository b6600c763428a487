// The picture through an accelerated SDL renderer: the GPU scales a
// streamed texture and presents on vsync.
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/sdl/sdl_parts.h"
#include "platform/sdl/x11_window.h"

using namespace quorvex;

namespace platform::sdl {

SDL_Renderer* renderer = nullptr;

namespace {

SDL_Texture* texture = nullptr;
SDL_PixelFormat* texture_format = nullptr;

// The texture takes the window's own pixel format when the renderer offers
// it, so that no pixel is converted again on its way to the window.
bool create_texture() {
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    const Uint32 native = SDL_GetWindowPixelFormat(window);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && SDL_BYTESPERPIXEL(native) == 4 &&
        !SDL_ISPIXELFORMAT_INDEXED(native))
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == native) format = native;
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, adapter::width, adapter::height);
    if (!texture) return false;
    texture_format = SDL_AllocFormat(format);
    return texture_format != nullptr;
}

void destroy_texture() {
    if (texture) SDL_DestroyTexture(texture);
    if (texture_format) SDL_FreeFormat(texture_format);
    texture = nullptr;
    texture_format = nullptr;
}

// Whether the renderer is OpenGL drawn by the CPU (Mesa's llvmpipe and the
// like, as on a machine without a GPU driver): that spends a third of a core
// scaling our small picture, where the window surface needs a few percent.
bool renderer_is_software_opengl() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    if (!SDL_GL_GetCurrentContext()) return false;
    using get_string_fn = const GLubyte*(APIENTRY*)(GLenum);
    const auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = get_string ? get_string(GL_RENDERER) : nullptr;
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(text, cpu)) return true;
    return false;
}

// The renderer letterboxes the picture in the size it believes the window
// has; where the window really is smaller, the picture is placed by hand in
// the part that shows. OpenGL counts rows from the bottom of the drawable,
// and SDL turns our rows over with the height it believes.
void place_texture() {
    picture_placed = true;
    int out_w = 0, out_h = 0, real_w = 0, real_h = 0;
    SDL_RendererInfo info;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0 || !x11::real_size(window, real_w, real_h) ||
        real_w <= 0 || real_h <= 0 || (real_w >= out_w && real_h >= out_h) ||
        SDL_GetRendererInfo(renderer, &info) != 0) {
        SDL_RenderSetLogicalSize(renderer, picture_width, picture_height);
        return;
    }
    SDL_Rect place = letterbox(std::min(out_w, real_w), std::min(out_h, real_h));
    if (std::strncmp(info.name, "opengl", 6) == 0) place.y += out_h - std::min(out_h, real_h);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_RenderSetScale(renderer, 1, 1);
    SDL_RenderSetViewport(renderer, &place);
}

}  // namespace

void close_renderer() {
    destroy_texture();
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
}

bool open_renderer(bool allow_cpu_gl) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer && !allow_cpu_gl && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && renderer_is_software_opengl())
        close_renderer();
    if (!renderer) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // read at texture creation: sharp pixels
    if (!create_texture() || SDL_RenderSetLogicalSize(renderer, picture_width, picture_height) != 0) {
        close_renderer();
        return false;
    }
    return true;
}

bool renderer_ready() { return renderer && texture && texture_format; }

void renew_texture() {
    destroy_texture();
    if (renderer) create_texture();
}

void present_texture() {
    if (!picture_placed) place_texture();
    uint32_t lut[256];
    colour_lookup(texture_format, lut);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        const uint8_t* src = adapter::display_memory;
        for (int y = 0; y < adapter::height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            for (int x = 0; x < adapter::width; ++x) row[x] = lut[*src++];
        }
        own_part_done();
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);  // fills the logical picture, letterboxed
    SDL_RenderPresent(renderer);
}

}  // namespace platform::sdl
