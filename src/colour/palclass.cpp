/*
 * Scales palettes and moves them between memory, a 768-byte file and the adapter's colour table.
 * Loading passes the file's bytes through palette_from_bytes, and saving goes the opposite way
 * through palette_to_bytes. Failures show as 0 or false, which the two result functions at the end
 * turn into last_error().
 */
#include <quorvex/colour/palclass.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include <quorvex/error.h>
#include <quorvex/files/bounded_read.h>
#include <quorvex/files/files.h>
#include <quorvex/files/output_file.h>
#include <quorvex/machine/adapter.h>

namespace quorvex {

palettetype palette;

namespace {
uint8_t scaled(uint8_t level, float ratio) {
    double product = double(level) * ratio;
    // Testing before the cast keeps the product within 8 bits: 40 * 1.5 gives 60, while 40 * 2 =
    // 80 gives 63.
    if (product >= 64.0) return 63;  // truncates above 63
    if (product >= 0.0) return static_cast<uint8_t>(product);
    return 0;  // only a NaN factor gets here
}
}  // namespace

void colourtype::operator*=(float ratio) {
    // Dropping the sign here keeps negative products out of scaled: -0.5 dims just as 0.5 does.
    if (ratio < 0) ratio = static_cast<float>(ratio * -1.0);
    red = scaled(red, ratio);
    green = scaled(green, ratio);
    blue = scaled(blue, ratio);
}

colourtype colourtype::operator*(float ratio) {
    colourtype returnval = *this;
    returnval *= ratio;
    return returnval;
}

void palettetype::operator*=(float ratio) {
    for (auto& c : colour) c *= ratio;
}

palettetype palettetype::operator*(float ratio) {
    palettetype returnval;
    for (int n = 0; n < 256; ++n) returnval.colour[n] = colour[n] * ratio;
    return returnval;
}

bool palette_from_bytes(palettetype& colours, const uint8_t* bytes, size_t size) {
    // Checked before the first write, so short input leaves the palette as it was. No file name is
    // known here; load sets the reason again with one.
    if (size < palette_file_bytes) {
        set_error_at_offset("", int64_t(size), palette_cut_short);
        return false;
    }
    for (int n = 0; n < 256; ++n) {
        colours.colour[n].red = bytes[3 * n];
        colours.colour[n].green = bytes[3 * n + 1];
        colours.colour[n].blue = bytes[3 * n + 2];
    }
    return true;
}

void palette_to_bytes(const palettetype& colours, uint8_t out[palette_file_bytes]) {
    for (int n = 0; n < 256; ++n) {
        out[3 * n] = colours.colour[n].red;
        out[3 * n + 1] = colours.colour[n].green;
        out[3 * n + 2] = colours.colour[n].blue;
    }
}

int8_t palettetype::load(const char* filename) {
    if (no_name(filename)) {
        set_error("", no_file_name);
        return 0;
    }
    try {
        // The reader holds a buffer of 64 KiB: on the heap, not the caller's stack.
        auto in = std::make_unique<input_file>();
        std::string error;
        if (!in->open(filename, error)) {
            // The reason is made from errno, so a call put between open and this line could change
            // it.
            set_error(filename, input_file::open_failure(errno));
            return 0;
        }
        std::vector<uint8_t> bytes;
        if (!in->read(palette_file_bytes, bytes, error)) {
            set_error(filename, error);
            return 0;
        }
        if (!palette_from_bytes(*this, bytes.data(), bytes.size())) {
            set_error_at_offset(filename, int64_t(bytes.size()), palette_cut_short);
            return 0;
        }
        return 1;
    } catch (const std::bad_alloc&) {
        // Clearing also drops any older reason, which the caller would otherwise take for this
        // failure's.
        clear_error();  // not even the reason fits
        return 0;
    }
}

int8_t save_palette(const palettetype& colours, const char* filename) {
    if (no_name(filename)) {
        set_error("", no_file_name);
        return 0;
    }
    uint8_t bytes[palette_file_bytes];
    palette_to_bytes(colours, bytes);
    std::string error;
    if (!write_output(filename, bytes, sizeof bytes, error)) {
        set_error(filename, error);
        return 0;
    }
    return 1;
}

void palettetype::apply() {
    // The index is set once: the VGA colour table moves to the next entry after every third data
    // write, so red, green and blue must go out in that order, entry by entry.
    adapter::outportb(adapter::dac_write_index_port, 0);
    for (const auto& c : colour) {
        adapter::outportb(adapter::dac_data_port, c.red);
        adapter::outportb(adapter::dac_data_port, c.green);
        adapter::outportb(adapter::dac_data_port, c.blue);
    }
}

result<palettetype> read_palette(const std::string& path) {
    palettetype colours{};
    // The reason is fetched at once, before another failing call can replace it.
    if (!colours.load(path.c_str())) return last_error();
    return colours;
}

result<void> write_palette(const palettetype& colours, const std::string& path) {
    if (!save_palette(colours, path.c_str())) return last_error();
    return {};
}

}  // namespace quorvex
