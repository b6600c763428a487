/*
 * Turns frames of palette indices into a looping GIF, sent out as it is encoded. open starts a
 * giflib stream whose bytes come back through put to out_; add scales a frame, compares it with
 * the last picture and hands giflib the delay and the image; finish closes the stream. gif_ is set
 * only while a stream is open, and add and finish refuse without it. The output must stay valid
 * until the stream closes, as giflib writes the trailer then.
 */
#include "gif_writer.h"

#include <gif_lib.h>
#include <algorithm>
#include <cstring>
#include "files/output_file.h"
#include "machine/picture.h"
#include "machine/tick_clock.h"
#include "png_writer.h"

int tick_frame_delay(long n) {
    // The start of each tick to the nearest hundredth, differenced, so that
    // rounding never accumulates.
    const uint64_t t = static_cast<uint64_t>(n);
    // Ticks 0, 1 and 2 start at 0, 5.49 and 10.99 hundredths, rounded to 0, 5 and 11, so the first
    // delays are 5 and 6. Any run of delays adds up to the rounded end less the rounded start.
    return static_cast<int>(tick_clock::tick_start_rounded(t + 1, 100) - tick_clock::tick_start_rounded(t, 100));
}

namespace {
// The palette as 8-bit RGB, the way the PNG pictures show it.
void palette_bytes(const palettetype& colours, uint8_t rgb[768]) {
    for (int i = 0; i < 256; ++i) palette_rgb(colours, i, &rgb[i * 3]);
}

// The caller owns the map and frees it with GifFreeMapObject; it is null when memory runs out.
ColorMapObject* colour_map(const uint8_t rgb[768]) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
    return GifMakeMapObject(256, colours);
}
}  // namespace

gif_writer::~gif_writer() { close(); }

void gif_writer::close() {
    if (gif_) EGifCloseFile(gif_, nullptr);
    gif_ = nullptr;
}

// giflib's write callback, static because giflib knows only the pointer given to EGifOpen. A count
// other than length tells it the write failed. Once write_error_ is set nothing more is written,
// so the first reason is the one reported.
int gif_writer::put(GifFileType* gif, const uint8_t* data, int length) {
    auto* self = static_cast<gif_writer*>(gif->UserData);
    if (!self->write_error_.empty() || !self->out_->write(data, size_t(length), self->write_error_)) return 0;
    return length;
}

// The message is taken before close, which frees gif_ and its error code. Afterwards the stream is
// gone, so a later add or finish answers "GIF not open".
bool gif_writer::failed(std::string& error) {
    if (!write_error_.empty()) error = write_error_;
    else error = std::string("cannot encode GIF: ") + (gif_ ? GifErrorString(gif_->Error) : "out of memory");
    close();
    return false;
}

bool gif_writer::open(output_file& out, int scale, bool aspect43, std::string& error) {
    if (scale < 1 || scale > 16) {
        error = "scale must be 1 to 16";
        return false;
    }
    // Before out_ changes, so that the trailer of an unfinished animation goes to its own output
    // and not to the new one.
    close();
    scale_ = scale;
    width_ = 320 * scale;
    height_ = (aspect43 ? corrected_height : 200) * scale;
    out_ = &out;
    write_error_.clear();
    previous_.clear();
    frames_ = 0;
    int code = 0;
    gif_ = EGifOpen(this, put, &code);
    if (!gif_) {
        error = std::string("cannot encode GIF: ") + GifErrorString(code);
        return false;
    }
    // Set before the first add, whose screen descriptor call also writes the version header.
    EGifSetGifVersion(gif_, true);  // delays and looping need GIF89a
    return true;
}

bool gif_writer::add(const uint8_t* frame, const palettetype& colours, int hundredths, std::string& error) {
    if (!gif_) {
        error = "GIF not open";
        return false;
    }
    // Two pictures, this frame's and the one shown so far, reused frame
    // after frame: nothing is allocated per frame.
    std::vector<uint8_t>& picture = picture_;
    picture.resize(size_t(width_) * size_t(height_));
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = frame + nearest_source(y, height_, 200) * 320;
        for (int x = 0; x < width_; ++x) picture[size_t(y * width_ + x)] = row[nearest_source(x, width_, 320)];
    }
    uint8_t rgb[768];
    palette_bytes(colours, rgb);

    if (frames_ == 0) {
        ColorMapObject* map = colour_map(rgb);
        bool ok = map && EGifPutScreenDesc(gif_, width_, height_, 8, 0, map) == GIF_OK;
        // giflib keeps its own copy of the map, so this one can go whether or not the call
        // succeeded; null is accepted.
        GifFreeMapObject(map);
        // Loop for ever.
        static const uint8_t loop[3] = {1, 0, 0};
        ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif_, 3, loop) == GIF_OK &&
             EGifPutExtensionTrailer(gif_) == GIF_OK;
        if (!ok) return failed(error);
        std::memcpy(previous_rgb_, rgb, sizeof rgb);
    }

    // A frame with the colours of the first keeps what is already shown and
    // stores only the changed rectangle; other colours need a whole frame.
    const bool same_colours = std::memcmp(previous_rgb_, rgb, sizeof rgb) == 0;
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (frames_ > 0 && same_colours) {
        // The bounds start inside out, so the first differing pixel sets all four. Changes at (10,
        // 5) and (12, 9) alone give columns 10 to 12 and rows 5 to 9, a 3 by 5 image.
        left = width_, top = height_, right = -1, bottom = -1;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (picture[size_t(y * width_ + x)] != previous_[size_t(y * width_ + x)]) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right < 0) left = top = right = bottom = 0;  // unchanged: one pixel keeps the pace
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = hundredths;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&control, extension);
    // The control block applies to the image that follows it, so it must be written before the
    // image descriptor.
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK) return failed(error);

    ColorMapObject* local = same_colours ? nullptr : colour_map(rgb);
    if (!same_colours && !local) return failed(error);
    const int w = right - left + 1, h = bottom - top + 1;
    bool ok = EGifPutImageDesc(gif_, left, top, w, h, false, local) == GIF_OK;
    GifFreeMapObject(local);
    for (int y = top; ok && y <= bottom; ++y) ok = EGifPutLine(gif_, &picture[size_t(y * width_ + left)], w) == GIF_OK;
    if (!ok) return failed(error);

    // Swapping keeps both buffers: the picture just stored becomes the one to compare with, and
    // the older one is overwritten by the next add.
    std::swap(previous_, picture_);
    ++frames_;
    return true;
}

bool gif_writer::finish(std::string& error) {
    if (!gif_) {
        error = "GIF not open";
        return false;
    }
    if (frames_ == 0) {
        close();
        error = "no frames to write";
        return false;
    }
    int code = 0;
    int result = EGifCloseFile(gif_, &code);
    // Cleared before the result is looked at, so the destructor cannot close the same stream
    // again.
    gif_ = nullptr;
    if (result != GIF_OK) {
        error = !write_error_.empty() ? write_error_ : std::string("cannot encode GIF: ") + GifErrorString(code);
        return false;
    }
    return true;
}
