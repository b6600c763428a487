#include "gif_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "files/output_file.h"
#include "machine/picture.h"
#include "machine/tick_clock.h"
#include "png_writer.h"

int tick_frame_delay(long n) {
    // The start of each tick to the nearest hundredth, differenced, so that
    // rounding never accumulates.
    const uint64_t t = static_cast<uint64_t>(n);
    return static_cast<int>(tick_clock::tick_start_rounded(t + 1, 100) - tick_clock::tick_start_rounded(t, 100));
}

namespace {
constexpr int frame_width = 320, frame_height = 200;

void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
}  // namespace

bool gif_writer::open(output_file& out, int scale, bool aspect43, std::string& error) {
    if (scale < 1 || scale > 16) {
        error = "scale must be 1 to 16";
        return false;
    }
    out_ = &out;
    open_ = true;
    width_ = frame_width * scale;
    height_ = (aspect43 ? corrected_height : frame_height) * scale;
    source_row_.resize(size_t(height_));
    source_column_.resize(size_t(width_));
    for (int y = 0; y < height_; ++y) source_row_[size_t(y)] = nearest_source(y, height_, frame_height);
    for (int x = 0; x < width_; ++x) source_column_[size_t(x)] = nearest_source(x, width_, frame_width);
    previous_.assign(size_t(frame_width) * frame_height, 0);
    frames_ = 0;
    return true;
}

void gif_writer::take_rectangle(const uint8_t* frame, int top, int bottom, int left, int right) {
    // The picture rows and columns that show frame rows top..bottom and
    // columns left..right: runs, as sampling never goes back.
    int y0 = 0, y1 = height_ - 1, x0 = 0, x1 = width_ - 1;
    while (source_row_[size_t(y0)] < top) ++y0;
    while (source_row_[size_t(y1)] > bottom) --y1;
    while (source_column_[size_t(x0)] < left) ++x0;
    while (source_column_[size_t(x1)] > right) --x1;
    rect_left_ = x0, rect_top_ = y0;
    rect_width_ = x1 - x0 + 1, rect_height_ = y1 - y0 + 1;
    rect_.resize(size_t(rect_width_) * rect_height_);
    unchanged_.resize(rect_.size());
    uint8_t* out = rect_.data();
    uint8_t* same = unchanged_.data();
    for (int y = y0; y <= y1; ++y, out += rect_width_, same += rect_width_) {
        const int sy = source_row_[size_t(y)];
        if (y > y0 && source_row_[size_t(y - 1)] == sy) {  // a row shown twice
            std::memcpy(out, out - rect_width_, size_t(rect_width_));
            std::memcpy(same, same - rect_width_, size_t(rect_width_));
            continue;
        }
        const uint8_t* row = frame + sy * frame_width;
        const uint8_t* before = previous_.data() + sy * frame_width;
        for (int x = x0; x <= x1; ++x) {
            const int sx = source_column_[size_t(x)];
            out[x - x0] = row[sx];
            same[x - x0] = row[sx] == before[sx];
        }
    }
}

bool gif_writer::add(const uint8_t* frame, const palettetype& palette, int hundredths, std::string& error) {
    if (!open_) {
        error = "GIF not open";
        return false;
    }
    uint8_t rgb[768];
    for (int i = 0; i < 256; ++i) palette_rgb(palette, i, &rgb[i * 3]);
    bytes_.clear();
    if (frames_ == 0) {
        const char* header = "GIF89a";  // delays and looping need 89a
        bytes_.insert(bytes_.end(), header, header + 6);
        put16(bytes_, width_);
        put16(bytes_, height_);
        bytes_.insert(bytes_.end(), {0xf7, 0, 0});  // a global table of 256 colours, 8 bits each
        bytes_.insert(bytes_.end(), rgb, rgb + 768);
        // Loop for ever.
        const char* loop = "\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00";
        bytes_.insert(bytes_.end(), loop, loop + 19);
        std::memcpy(global_rgb_, rgb, sizeof rgb);
    }
    const bool local_colours = std::memcmp(global_rgb_, rgb, sizeof rgb) != 0;

    // A frame in the colours last shown stores only the rectangle that
    // changed, and may leave its unchanged pixels transparent: any index
    // that none of the changed pixels needs. With other colours every
    // pixel changes.
    int top = 0, bottom = frame_height - 1, left = 0, right = frame_width - 1;
    int transparent = -1;
    if (frames_ > 0 && std::memcmp(shown_rgb_, rgb, sizeof rgb) == 0) {
        bool used[256] = {};
        top = frame_height, bottom = -1, left = frame_width, right = -1;
        for (int y = 0; y < frame_height; ++y) {
            const uint8_t* row = frame + y * frame_width;
            const uint8_t* before = previous_.data() + y * frame_width;
            if (std::memcmp(row, before, frame_width) == 0) continue;
            int first = 0, last = frame_width - 1;
            while (row[first] == before[first]) ++first;
            while (row[last] == before[last]) --last;
            for (int x = first; x <= last; ++x)
                if (row[x] != before[x]) used[row[x]] = true;
            top = std::min(top, y), bottom = y;
            left = std::min(left, first), right = std::max(right, last);
        }
        if (bottom < 0) top = bottom = left = right = 0;  // unchanged: one pixel keeps the pace
        const bool* unused = std::find(used, used + 256, false);
        if (unused != used + 256) transparent = int(unused - used);
    }

    static const int mode = getenv("GIFMODE") ? atoi(getenv("GIFMODE")) : 0;
    take_rectangle(frame, top, bottom, left, right);
    image_.clear();
    if (mode == 1 || transparent < 0) {
        lzw_.encode(rect_.data(), rect_.size(), image_);
        transparent = -1;
    } else if (mode == 2) {
        for (size_t i = 0; i < rect_.size(); ++i) if (unchanged_[i]) rect_[i] = uint8_t(transparent);
        lzw_.encode(rect_.data(), rect_.size(), image_);
    } else {
        lzw_.encode(rect_.data(), unchanged_.data(), uint8_t(transparent), rect_.size(), image_);
    }

    // Graphic control: keep the picture (disposal 1), the delay, and the
    // transparent index if any.
    bytes_.insert(bytes_.end(), {0x21, 0xf9, 4, uint8_t(1 << 2 | (transparent >= 0 ? 1 : 0))});
    put16(bytes_, hundredths);
    bytes_.insert(bytes_.end(), {uint8_t(transparent >= 0 ? transparent : 0), 0});

    bytes_.push_back(0x2c);
    put16(bytes_, rect_left_);
    put16(bytes_, rect_top_);
    put16(bytes_, rect_width_);
    put16(bytes_, rect_height_);
    bytes_.push_back(local_colours ? 0x87 : 0);
    if (local_colours) bytes_.insert(bytes_.end(), rgb, rgb + 768);
    bytes_.insert(bytes_.end(), image_.begin(), image_.end());
    if (!out_->write(bytes_.data(), bytes_.size(), error)) {
        open_ = false;
        return false;
    }
    std::memcpy(previous_.data(), frame, previous_.size());
    std::memcpy(shown_rgb_, rgb, sizeof rgb);
    ++frames_;
    return true;
}

bool gif_writer::finish(std::string& error) {
    if (!open_) {
        error = "GIF not open";
        return false;
    }
    open_ = false;
    if (frames_ == 0) {
        error = "no frames to write";
        return false;
    }
    const uint8_t trailer = 0x3b;
    return out_->write(&trailer, 1, error);
}
