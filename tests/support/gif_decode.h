// Reads an animated GIF back with giflib and plays it: every frame as the
// whole picture a viewer shows at that point, in 8-bit RGB, each image
// drawn over what the one before left (its transparent pixels showing
// through) and then disposed of as it asks.
#pragma once
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct played_gif {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    bool loops = false;                      // NETSCAPE2.0 loop extension present
    std::vector<int> delays;                 // hundredths of a second, per frame
    std::vector<std::vector<uint8_t>> rgb;   // width x height x 3, per frame
    long partial_frames = 0;                 // images smaller than the picture
    std::vector<std::array<int, 4>> images;  // per frame, its image's left, top, width, height
    std::vector<int> transparent;            // per frame, its transparent index or -1
};

// keep_pictures false: only the sizes, delays and loop flag; `shown`, if
// given, sees each frame's picture as it is played.
inline played_gif play_gif(const std::string& filename, bool keep_pictures = true,
                           const std::function<void(const played_gif&, const std::vector<uint8_t>&)>& shown = {}) {
    played_gif out;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(filename.c_str(), &code);
    if (!gif) {
        out.error = GifErrorString(code);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    std::vector<uint8_t> canvas(size_t(out.width) * size_t(out.height) * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
                out.loops = true;
        }
        GraphicsControlBlock control{};
        control.DelayTime = -1;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        DGifSavedExtensionToGCB(gif, i, &control);
        out.delays.push_back(control.DelayTime);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        if (d.Left < 0 || d.Top < 0 || d.Left + d.Width > out.width || d.Top + d.Height > out.height || !map) {
            out.error = "image " + std::to_string(i) + " outside the picture or without colours";
            DGifCloseFile(gif, &code);
            return out;
        }
        out.partial_frames += d.Width < out.width || d.Height < out.height;
        out.images.push_back({d.Left, d.Top, d.Width, d.Height});
        out.transparent.push_back(control.TransparentColor);
        const std::vector<uint8_t> before = control.DisposalMode == DISPOSE_PREVIOUS ? canvas : std::vector<uint8_t>();
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
                if (index == control.TransparentColor) continue;
                const GifColorType c = map->Colors[index % map->ColorCount];
                uint8_t* p = &canvas[(size_t(d.Top + y) * size_t(out.width) + size_t(d.Left + x)) * 3];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        if (keep_pictures) out.rgb.push_back(canvas);
        if (shown) shown(out, canvas);
        if (control.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = before;
        } else if (control.DisposalMode == DISPOSE_BACKGROUND) {  // to black here, where a viewer shows its background
            for (int y = 0; y < d.Height; ++y)
                std::fill_n(&canvas[(size_t(d.Top + y) * size_t(out.width) + size_t(d.Left)) * 3], size_t(d.Width) * 3,
                            uint8_t(0));
        }
    }
    DGifCloseFile(gif, &code);
    out.ok = true;
    return out;
}
