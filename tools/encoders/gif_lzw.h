// The variable-length LZW code of GIF image data, for 8-bit pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

class gif_lzw {
  public:
    // Appends the image data of `count` pixels to `out` as a GIF stores it:
    // the minimum code size (8), the codes in sub-blocks of up to 255 bytes,
    // and the empty block that ends them. The strings are the longest known
    // ones, as in any LZW coder.
    void encode(const uint8_t* pixels, size_t count, std::vector<uint8_t>& out);

  private:
    void put(unsigned code);
    void reset_table();
    // The code for string `prefix` followed by `pixel`, or 0 if not known;
    // then `slot` is where it goes.
    unsigned find(unsigned prefix, unsigned pixel, size_t& slot) const;

    // Open addressing over (prefix << 8 | pixel) << 12 | code; 0 is empty
    // (no entry has code 0). A quarter full at most, so probes stay short.
    static constexpr int table_bits = 14;
    std::vector<uint32_t> table_ = std::vector<uint32_t>(size_t(1) << table_bits);
    // runs_[c][k] is the code of k + 2 pixels of value c: runs, most of a
    // recording's pixels, are matched without the table.
    std::vector<uint16_t> runs_[256];

    std::vector<uint8_t>* out_ = nullptr;
    uint8_t block_[256] = {};  // the sub-block being filled, after its length
    int block_bytes_ = 0;
    uint64_t bits_ = 0;  // codes not yet in whole bytes, first code lowest
    int bit_count_ = 0;
    unsigned next_code_ = 0;  // the code the next new string gets
    int code_size_ = 0;       // bits per code now, 9 to 12
};

}  // namespace tools
