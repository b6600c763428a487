#include <quorvex/machine/adapter.h>

#include <quorvex/machine/picture.h>

namespace quorvex {

namespace adapter {

alignas(page_bytes) uint8_t display_memory[frame_bytes];

namespace {
uint8_t dac[256][3];
uint8_t write_index = 0;  // palette index the next data write goes to
uint8_t component = 0;    // 0, 1, 2: which of its three levels
}  // namespace

void outportb(uint16_t port, uint8_t value) {
    if (port == dac_write_index_port) {
        write_index = value;
        component = 0;
    } else if (port == dac_data_port) {
        dac[write_index][component] = value & 0x3F;  // the adapter keeps 6 bits
        if (++component == 3) {
            component = 0;
            ++write_index;  // wraps from 255 to 0 as the 8-bit register did
        }
    }
}

uint8_t dac_level(int index, int c) { return dac[index & 0xFF][c]; }

void dac_rgb(int index, uint8_t& r, uint8_t& g, uint8_t& b) {
    const uint8_t* e = dac[index & 0xFF];
    r = level_8bit(e[0]);
    g = level_8bit(e[1]);
    b = level_8bit(e[2]);
}

void reset_dac() {
    for (auto& e : dac) e[0] = e[1] = e[2] = 0;
    write_index = 0;
    component = 0;
}

}  // namespace adapter

}  // namespace quorvex
