// Reads an animated GIF back with giflib and plays it: every frame as the
// whole picture a viewer shows at that point, in 8-bit RGB.
#pragma once
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

struct played_gif {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    bool loops = false;                       // NETSCAPE2.0 loop extension present
    std::vector<int> delays;                  // hundredths of a second, per frame
    std::vector<std::vector<uint8_t>> rgb;    // width x height x 3, per frame
};

// keep_pictures false: only the sizes, delays and loop flag.
inline played_gif play_gif(const std::string& filename, bool keep_pictures = true) {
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
        DGifSavedExtensionToGCB(gif, i, &control);
        out.delays.push_back(control.DelayTime);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = map->Colors[image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)]];
                uint8_t* p = &canvas[(size_t(d.Top + y) * size_t(out.width) + size_t(d.Left + x)) * 3];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        if (keep_pictures) out.rgb.push_back(canvas);  // frames build on each other (no disposal)
    }
    DGifCloseFile(gif, &code);
    out.ok = true;
    return out;
}
