#include "encoders/gif_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <quorvex/files/output_file.h>
#include <quorvex/machine/adapter.h>
#include <quorvex/machine/picture.h>
#include <quorvex/machine/tick_clock.h>

namespace tools {
using namespace quorvex;


int tick_frame_delay(long n) {
    // The start of each tick to the nearest hundredth, differenced, so that
    // rounding never accumulates.
    const uint64_t t = static_cast<uint64_t>(n);
    return static_cast<int>(tick_clock::tick_start_rounded(t + 1, 100) - tick_clock::tick_start_rounded(t, 100));
}

namespace {
void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Appends by resize and copy: GCC 12 at -O3 misreads vector::insert of a
// string literal into a just-cleared vector as an overflow.
void put_bytes(std::vector<uint8_t>& out, const void* bytes, size_t count) {
    const size_t at = out.size();
    out.resize(at + count);
    std::memcpy(out.data() + at, bytes, count);
}
}  // namespace

bool gif_writer::open(output_file& out, const picture_shape& shape, std::string& error) {
    if (shape.scale < 1 || shape.scale > max_scale || shape.width() > 65535 || shape.height() > 65535) {
        error = "picture too large for a GIF";
        return false;
    }
    queue_.drop();
    out_ = &out;
    frame_width_ = shape.frame_width, frame_height_ = shape.frame_height;
    scale_ = shape.scale;
    width_ = shape.width(), height_ = shape.height();
    source_row_ = shape.source_rows();
    previous_.assign(size_t(frame_width_) * size_t(frame_height_), 0);
    frame_.resize(previous_.size());
    std::memset(alias_, 0, sizeof alias_);
    std::memset(alias_rgb_, 0, sizeof alias_rgb_);
    encoded_ = 0;
    open_ = true;
    queue_.start(1, queue_length,
                 [this](const frame_queue::frame& f, unsigned, std::string& why) { return encode(f, why); });
    return true;
}

bool gif_writer::add(const uint8_t* frame, const colour_table& colours, std::string& error) {
    if (!open_) {
        error = "GIF not open";
        return false;
    }
    return queue_.add(frame, frame_.size(), colours, error);
}

void gif_writer::take_rectangle(const uint8_t* frame, int top, int bottom, int left, int right, int transparent) {
    // The picture rows that show frame rows top..bottom: a run, as sampling
    // never goes back. Each frame column is `scale_` picture columns.
    int y0 = 0, y1 = height_ - 1;
    while (source_row_[size_t(y0)] < top) ++y0;
    while (source_row_[size_t(y1)] > bottom) --y1;
    rect_left_ = left * scale_, rect_top_ = y0;
    rect_width_ = (right - left + 1) * scale_, rect_height_ = y1 - y0 + 1;
    rect_.resize(size_t(rect_width_ * rect_height_));
    uint8_t* out = rect_.data();
    for (int y = y0; y <= y1; ++y, out += rect_width_) {
        const int sy = source_row_[size_t(y)];
        if (y > y0 && source_row_[size_t(y - 1)] == sy) {  // a row shown twice
            std::memcpy(out, out - rect_width_, size_t(rect_width_));
            continue;
        }
        const uint8_t* row = frame + sy * frame_width_;
        const uint8_t* before = previous_.data() + sy * frame_width_;
        if (transparent >= 0) {
            for (int x = left; x <= right; ++x) out[x - left] = row[x] == before[x] ? uint8_t(transparent) : row[x];
        } else {
            std::memcpy(out, row + left, size_t(right - left + 1));
        }
        // Wider pictures repeat each column, from the right so as to read
        // before writing over.
        if (scale_ > 1)
            for (int x = right - left; x >= 0; --x) std::memset(out + x * scale_, out[x], size_t(scale_));
    }
}

void gif_writer::take_colours(const uint8_t* frame, const uint8_t* rgb) {
    // Each index as the first one of its colour: a viewer shows the same,
    // LZW meets fewer values (the demo's colours hold many twice), and a
    // pixel whose index changes but not its colour is unchanged.
    if (std::memcmp(alias_rgb_, rgb, sizeof alias_rgb_) != 0) {
        for (int i = 0; i < 256; ++i) {
            int first = 0;
            while (std::memcmp(rgb + first * 3, rgb + i * 3, 3) != 0) ++first;
            alias_[i] = uint8_t(first);
        }
        std::memcpy(alias_rgb_, rgb, sizeof alias_rgb_);
    }
    // From locals: stores of bytes could otherwise change the table or the
    // vector's pointer for all the compiler knows, and each is read again.
    uint8_t alias[256];
    std::memcpy(alias, alias_, sizeof alias);
    uint8_t* to = frame_.data();
    for (size_t i = 0, n = frame_.size(); i < n; ++i) to[i] = alias[frame[i]];
}

bool gif_writer::encode(const frame_queue::frame& waiting, std::string& error) {
    const uint8_t* rgb = waiting.colours.data();
    take_colours(waiting.pixels.data(), rgb);
    const uint8_t* frame = frame_.data();
    bytes_.clear();
    if (encoded_ == 0) {
        const char* header = "GIF89a";  // delays and looping need 89a
        put_bytes(bytes_, header, 6);
        put16(bytes_, width_);
        put16(bytes_, height_);
        bytes_.insert(bytes_.end(), {0xf7, 0, 0});  // a global table of 256 colours, 8 bits each
        bytes_.insert(bytes_.end(), rgb, rgb + 768);
        // Loop for ever.
        const char* loop = "\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00";
        put_bytes(bytes_, loop, 19);
        std::memcpy(global_rgb_, rgb, sizeof global_rgb_);
    }
    const bool local_colours = std::memcmp(global_rgb_, rgb, sizeof global_rgb_) != 0;

    // A frame in the colours last shown stores only the rectangle that
    // changed. With other colours every pixel changes.
    int top = 0, bottom = frame_height_ - 1, left = 0, right = frame_width_ - 1;
    int transparent = -1;
    if (encoded_ > 0 && std::memcmp(shown_rgb_, rgb, sizeof shown_rgb_) == 0) {
        // Which indices the changed pixels use, unchanged ones marking the
        // upper half: stores only and no branch, as with |= each pixel of a
        // run would wait for the store of the one before.
        uint8_t used[512] = {};
        top = frame_height_, bottom = -1, left = frame_width_, right = -1;
        for (int y = 0; y < frame_height_; ++y) {
            const uint8_t* row = frame + y * frame_width_;
            const uint8_t* before = previous_.data() + y * frame_width_;
            if (std::memcmp(row, before, size_t(frame_width_)) == 0) continue;
            int first = 0, last = frame_width_ - 1;
            while (row[first] == before[first]) ++first;
            while (row[last] == before[last]) --last;
            for (int x = first; x <= last; ++x) used[row[x] | (row[x] == before[x]) << 8] = 1;
            top = std::min(top, y), bottom = y;
            left = std::min(left, first), right = std::max(right, last);
        }
        if (bottom < 0) top = bottom = left = right = 0;  // unchanged: one pixel keeps the pace

        // The unchanged pixels inside may be left transparent, as an index
        // no changed pixel needs (there is none when all 256 are). That
        // codes shorter where it makes fewer runs of one value: where the
        // unchanged part is detailed, not where it is plain background.
        // Every fourth row tells.
        const uint8_t* unused = std::find(used, used + 256, 0);
        if (unused != used + 256) {
            long plain_runs = 0, transparent_runs = 0;
            for (int y = top; y <= bottom; y += 4) {
                const uint8_t* row = frame + y * frame_width_;
                const uint8_t* before = previous_.data() + y * frame_width_;
                for (int x = left + 1; x <= right; ++x) {
                    const int was = row[x - 1] != before[x - 1], is = row[x] != before[x], same = row[x] == row[x - 1];
                    plain_runs += 1 - same;
                    transparent_runs += (was | is) & ((was ^ is) | (1 - same));
                }
            }
            if (transparent_runs < plain_runs) transparent = int(unused - used);
        }
    }
    take_rectangle(frame, top, bottom, left, right, transparent);

    // Graphic control: keep the picture (disposal 1), the delay, and the
    // transparent index if any.
    bytes_.insert(bytes_.end(), {0x21, 0xf9, 4, uint8_t(1 << 2 | (transparent >= 0 ? 1 : 0))});
    put16(bytes_, tick_frame_delay(waiting.n));
    bytes_.insert(bytes_.end(), {uint8_t(transparent >= 0 ? transparent : 0), 0});

    bytes_.push_back(0x2c);
    put16(bytes_, rect_left_);
    put16(bytes_, rect_top_);
    put16(bytes_, rect_width_);
    put16(bytes_, rect_height_);
    bytes_.push_back(local_colours ? 0x87 : 0);  // a local table of 256 colours
    if (local_colours) bytes_.insert(bytes_.end(), rgb, rgb + 768);
    lzw_.encode(rect_.data(), rect_.size(), bytes_);
    if (!out_->write(bytes_.data(), bytes_.size(), error)) return false;
    std::memcpy(previous_.data(), frame, previous_.size());
    std::memcpy(shown_rgb_, rgb, sizeof shown_rgb_);
    ++encoded_;
    return true;
}

bool gif_writer::finish(std::string& error) {
    if (!open_) {
        error = "GIF not open";
        return false;
    }
    open_ = false;
    if (!queue_.finish(error)) return false;
    if (queue_.added() == 0) {
        error = "no frames to write";
        return false;
    }
    const uint8_t trailer = 0x3b;
    return out_->write(&trailer, 1, error);
}

}  // namespace tools
