#include "encoders/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>
#include <quorvex/files/output_file.h>
#include <quorvex/machine/tick_clock.h>

namespace tools {
using namespace quorvex;

int64_t tick_frame_start_ms(int64_t n) {
    return static_cast<int64_t>(tick_clock::tick_start_rounded(static_cast<uint64_t>(n), 1000));
}

int64_t webp_most_frames() {
    // The last frame count whose end, the time of the frame after it, is
    // still an int of milliseconds.
    static const int64_t most = [] {
        int64_t low = 0, high = INT64_MAX / 65536;  // high's end is past INT_MAX
        while (low + 1 < high) {
            const int64_t middle = low + (high - low) / 2;
            (tick_frame_start_ms(middle) <= INT_MAX ? low : high) = middle;
        }
        return low;
    }();
    return most;
}

namespace {
// WebPPicture's error code as words.
const char* picture_error(WebPEncodingError code) {
    switch (code) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
        case VP8_ENC_ERROR_BAD_DIMENSION: return "picture too large for a WebP";
        case VP8_ENC_ERROR_FILE_TOO_BIG: return "animation too large for a WebP (4 GiB)";
        default: return "cannot encode WebP";
    }
}
}  // namespace

webp_writer::~webp_writer() { close(); }

void webp_writer::close() {
    queue_.drop();
    WebPAnimEncoderDelete(encoder_);
    encoder_ = nullptr;
    open_ = false;
}

bool webp_writer::open(output_file& out, const picture_shape& shape, std::string& error) {
    close();
    if (shape.scale < 1 || shape.scale > max_scale || shape.width() > WEBP_MAX_DIMENSION ||
        shape.height() > WEBP_MAX_DIMENSION) {
        error = "picture too large for a WebP";
        return false;
    }
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) {
        error = "libwebp is not the version built against";
        return false;
    }
    // Each frame tried as every kind of rectangle libwebp knows, the
    // shortest kept: on the demo's run about a sixth smaller, twice the time.
    options.minimize_size = 1;
    options.anim_params.loop_count = 0;        // for ever
    options.anim_params.bgcolor = 0xff000000;  // opaque black, as the screen before the first frame
    encoder_ = WebPAnimEncoderNew(shape.width(), shape.height(), &options);
    if (!encoder_) {
        error = "out of memory";
        return false;
    }
    out_ = &out;
    shape_ = shape;
    frame_bytes_ = size_t(shape.frame_width) * size_t(shape.frame_height);
    argb_.assign(size_t(shape.width()) * size_t(shape.height()), 0);
    open_ = true;
    queue_.start(1, queue_length,
                 [this](const frame_queue::frame& f, unsigned, std::string& why) { return encode(f, why); });
    return true;
}

bool webp_writer::add(const uint8_t* frame, const colour_table& colours, std::string& error) {
    if (!open_) {
        error = "WebP not open";
        return false;
    }
    if (queue_.added() >= webp_most_frames()) {
        error = "a WebP animation times at most " + std::to_string(webp_most_frames()) + " frames";
        return false;
    }
    return queue_.add(frame, frame_bytes_, colours, error);
}

bool webp_writer::encode(const frame_queue::frame& frame, std::string& error) {
    uint32_t table[256];
    for (size_t i = 0; i < 256; ++i)
        table[i] = 0xff000000u | uint32_t(frame.colours[i * 3]) << 16 | uint32_t(frame.colours[i * 3 + 1]) << 8 |
                   frame.colours[i * 3 + 2];
    picture_of(frame.pixels.data(), shape_, table, argb_.data());

    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
        error = "libwebp is not the version built against";
        return false;
    }
    config.lossless = 1;
    config.exact = 1;
    // The effort of the lossless coder: past the middle the demo's frames
    // come out no smaller, and more slowly.
    config.quality = 50;
    // The picture is only viewed, not copied: libwebp reads the words in place.
    picture.use_argb = 1;
    picture.width = shape_.width();
    picture.height = shape_.height();
    picture.argb = argb_.data();
    picture.argb_stride = shape_.width();
    if (WebPAnimEncoderAdd(encoder_, &picture, int(tick_frame_start_ms(frame.n)), &config)) return true;
    error = picture.error_code != VP8_ENC_OK ? picture_error(picture.error_code) : WebPAnimEncoderGetError(encoder_);
    return false;
}

bool webp_writer::finish(std::string& error) {
    if (!open_) {
        error = "WebP not open";
        return false;
    }
    open_ = false;
    const long frames = queue_.added();
    if (!queue_.finish(error)) return false;
    if (frames == 0) {
        error = "no frames to write";
        return false;
    }
    // The last frame's end, then the whole file.
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAdd(encoder_, nullptr, int(tick_frame_start_ms(frames)), nullptr) ||
        !WebPAnimEncoderAssemble(encoder_, &data)) {
        error = WebPAnimEncoderGetError(encoder_);
        if (error.empty()) error = "cannot encode WebP";
        return false;
    }
    const bool written = out_->write(data.bytes, data.size, error);
    WebPDataClear(&data);
    return written;
}

}  // namespace tools
