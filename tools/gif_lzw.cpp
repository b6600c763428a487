/*
 * Codes pixel bytes as the LZW image data of a GIF: the minimum code size, blocks led by their
 * length, and an empty block to end. encode lengthens a string while find knows it, then sends its
 * code through put and stores the longer string in table_. put packs codes lowest bit first, and
 * flush_block moves full blocks to out_, the caller's vector, set anew by each encode.
 */
#include "gif_lzw.h"

#include <algorithm>

namespace {
constexpr unsigned clear_code = 256, end_code = 257, first_code = 258;
// The table is started again rather than given code 4095, as giflib does:
// every decoder accepts that.
constexpr unsigned last_code = 4095;
constexpr int max_code_size = 12;
}  // namespace

void gif_lzw::reset_table() {
    std::fill(table_.begin(), table_.end(), 0u);
    next_code_ = first_code;
    code_size_ = 9;
}

// An entry is the key above a 12-bit code. Stored codes start at 258, so 0 can mean a free place
// and also "not found"; slot is then where encode may store the string.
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

void gif_lzw::flush_block(bool all) {
    if (block_bytes_ == 255 || (all && block_bytes_ > 0)) {
        block_[0] = uint8_t(block_bytes_);
        out_->insert(out_->end(), block_, block_ + 1 + block_bytes_);
        block_bytes_ = 0;
    }
}

// With 9-bit codes, 256 sends byte 0 and leaves a 1 waiting; a following 65 makes 1 | 65 << 1 =
// 131, the next byte.
void gif_lzw::put(unsigned code) {
    bits_ |= uint64_t(code) << bit_count_;
    bit_count_ += code_size_;
    while (bit_count_ >= 8) {
        block_[1 + block_bytes_++] = uint8_t(bits_);
        flush_block(false);
        bits_ >>= 8;
        bit_count_ -= 8;
    }
    // The decoder learns one string per code and widens its codes once its
    // next one no longer fits: keep in step.
    if (next_code_ >= (1u << code_size_) && code_size_ < max_code_size) ++code_size_;
}

void gif_lzw::encode(const uint8_t* pixels, const uint8_t* either, uint8_t other, size_t count,
                     std::vector<uint8_t>& out) {
    out_ = &out;
    out.push_back(8);
    block_bytes_ = 0;
    bits_ = 0;
    bit_count_ = 0;
    reset_table();
    put(clear_code);
    if (count > 0) {
        unsigned prefix = pixels[0];
        for (size_t i = 1; i < count; ++i) {
            size_t slot = 0;
            if (unsigned code = find(prefix, pixels[i], slot)) {
                prefix = code;
                continue;
            }
            // Kept apart from slot, which must still name the free place for the string ending in
            // pixels[i].
            size_t unused = 0;
            if (either && either[i])
                if (unsigned code = find(prefix, other, unused)) {
                    prefix = code;
                    continue;
                }
            put(prefix);
            if (next_code_ >= last_code) {
                // The clear code goes out at the old width, before the reset returns to 9 bits.
                put(clear_code);
                reset_table();
            } else {
                table_[slot] = (prefix << 8 | pixels[i]) << 12 | next_code_++;
            }
            prefix = pixels[i];
        }
        put(prefix);
    }
    put(end_code);
    if (bit_count_ > 0) {
        block_[1 + block_bytes_++] = uint8_t(bits_);
        bits_ = 0;
        bit_count_ = 0;
    }
    flush_block(true);
    out.push_back(0);
}
