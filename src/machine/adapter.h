// The emulated display adapter: mode-19 display memory and the 256-entry
// colour table behind ports 3C8h/3C9h. Pure memory, no operating system.
#pragma once
#include <quorvex/version.h>
#include <cstddef>
#include <cstdint>

namespace quorvex {

namespace adapter {

constexpr int width = 320;
constexpr int height = 200;
constexpr int frame_bytes = width * height;

constexpr uint16_t dac_write_index_port = 0x3C8;
constexpr uint16_t dac_data_port = 0x3C9;

// The display memory that the frame copy targets (what mcgamem points at).
// It starts a page, and so does each frame buffer the demo allocates: a
// copy whose source lies a few bytes below its destination in the low
// twelve address bits, which the processor matches loads against pending
// stores by, runs many times slower.
constexpr size_t page_bytes = 4096;
extern uint8_t display_memory[frame_bytes];

// Writes one byte to an I/O port; only the colour-table ports have an effect.
void outportb(uint16_t port, uint8_t value);

// Colour-table level (6 bits) of palette index i, component c (0 red, 1 green, 2 blue).
uint8_t dac_level(int index, int component);

// 8-bit RGB of palette index i, each level through level_8bit (picture.h).
void dac_rgb(int index, uint8_t& r, uint8_t& g, uint8_t& b);

// Puts the colour table back to its power-on state (all black, index 0).
void reset_dac();

}  // namespace adapter

}  // namespace quorvex
