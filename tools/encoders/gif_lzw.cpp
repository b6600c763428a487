#include "encoders/gif_lzw.h"

#include <algorithm>

namespace tools {


namespace {
constexpr unsigned clear_code = 256, end_code = 257, first_code = 258;
// The table is started again rather than given code 4095, as giflib does:
// every decoder accepts that. (Keeping a full table, or starting again
// sooner, made the demo's recordings larger.)
constexpr unsigned last_code = 4095;
constexpr int max_code_size = 12;
}  // namespace

void gif_lzw::reset_table() {
    std::fill(table_.begin(), table_.end(), 0u);
    for (auto& run : runs_) run.clear();
    next_code_ = first_code;
    code_size_ = 9;
}

unsigned gif_lzw::find(unsigned prefix, unsigned pixel, size_t& slot) const {
    const uint32_t key = prefix << 8 | pixel;
    const size_t mask = table_.size() - 1;
    size_t i = (key * 2654435761u) >> (32 - table_bits);
    for (;; i = (i + 1) & mask) {
        const uint32_t entry = table_[i];
        if (entry == 0) break;
        if (entry >> 12 == key) return entry & 0xfff;
    }
    slot = i;
    return 0;
}

void gif_lzw::put(unsigned code) {
    bits_ |= uint64_t(code) << bit_count_;
    bit_count_ += code_size_;
    while (bit_count_ >= 8) {
        block_[1 + block_bytes_++] = uint8_t(bits_);
        if (block_bytes_ == 255) {
            block_[0] = 255;
            out_->insert(out_->end(), block_, block_ + 256);
            block_bytes_ = 0;
        }
        bits_ >>= 8;
        bit_count_ -= 8;
    }
    // The decoder learns one string per code and widens its codes once its
    // next one no longer fits: keep in step.
    if (next_code_ >= (1u << code_size_) && code_size_ < max_code_size) ++code_size_;
}

void gif_lzw::encode(const uint8_t* pixels, size_t count, std::vector<uint8_t>& out) {
    out_ = &out;
    out.push_back(8);
    block_bytes_ = 0;
    bits_ = 0;
    bit_count_ = 0;
    reset_table();
    put(clear_code);
    size_t i = 0;
    while (i < count) {
        // The string starting at i: first as many pixels of its first value
        // as a known run covers (every shorter run is known too), then on
        // through the table while it knows the string.
        const uint8_t c = pixels[i];
        const std::vector<uint16_t>& run = runs_[c];
        size_t length = 1;
        const size_t longest = std::min(run.size() + 1, count - i);
        while (length < longest && pixels[i + length] == c) ++length;
        unsigned prefix = length == 1 ? c : run[length - 2];
        bool pure = true;  // the string is one value throughout
        size_t j = i + length, slot = 0;
        while (j < count) {
            const unsigned code = find(prefix, pixels[j], slot);
            if (code == 0) break;
            prefix = code;
            pure = pure && pixels[j] == c;
            ++j;
        }
        put(prefix);
        if (j < count) {
            // The decoder now learns this string and the next pixel.
            if (next_code_ >= last_code) {
                put(clear_code);
                reset_table();
            } else {
                if (pure && pixels[j] == c) runs_[c].push_back(uint16_t(next_code_));
                table_[slot] = (prefix << 8 | pixels[j]) << 12 | next_code_++;
            }
        }
        i = j;
    }
    put(end_code);
    if (bit_count_ > 0) block_[1 + block_bytes_++] = uint8_t(bits_);
    bits_ = 0;
    bit_count_ = 0;
    if (block_bytes_ > 0) {
        block_[0] = uint8_t(block_bytes_);
        out.insert(out.end(), block_, block_ + 1 + block_bytes_);
    }
    out.push_back(0);
}

}  // namespace tools
