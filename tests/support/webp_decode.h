// Plays an animated WebP back with libwebp's own decoder (libwebpdemux):
// every frame as the whole picture shown, RGBA, with the times it is shown
// from and to.
#pragma once
#include <webp/demux.h>

#include <cstdint>
#include <string>
#include <vector>

struct played_webp {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    bool loops = false;  // for ever
    struct frame {
        int start_ms, end_ms;
        std::vector<uint8_t> rgba;  // width x height x 4; empty unless kept
    };
    std::vector<frame> frames;
};

inline played_webp play_webp(const std::vector<uint8_t>& file, bool keep_pictures = true) {
    played_webp out;
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        out.error = "libwebp version mismatch";
        return out;
    }
    options.color_mode = MODE_RGBA;
    const WebPData data{file.data(), file.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info{};
    if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        out.error = "not an animated WebP";
        return out;
    }
    out.width = int(info.canvas_width), out.height = int(info.canvas_height);
    out.loops = info.loop_count == 0;
    int start = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* picture = nullptr;
        int end = 0;
        if (!WebPAnimDecoderGetNext(decoder, &picture, &end)) {
            out.error = "frame " + std::to_string(out.frames.size()) + " cannot be decoded";
            WebPAnimDecoderDelete(decoder);
            return out;
        }
        played_webp::frame f{start, end, {}};
        if (keep_pictures) f.rgba.assign(picture, picture + size_t(out.width) * size_t(out.height) * 4);
        out.frames.push_back(std::move(f));
        start = end;
    }
    WebPAnimDecoderDelete(decoder);
    out.ok = !out.frames.empty();
    if (!out.ok) out.error = "no frames";
    return out;
}
