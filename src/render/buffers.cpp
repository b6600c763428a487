#include "render/buffers.h"

#include <cstring>
#include "machine/adapter.h"

uint8_t* mcgamem = adapter::display_memory;
uint8_t* vmem = nullptr;
uint8_t* depth1 = nullptr;
uint8_t* depth2 = nullptr;

void cls() { std::memset(vmem, 0, screen_bytes); }

void update_screen() { std::memcpy(mcgamem, vmem, screen_bytes); }

void cleardepth() {
    std::memset(depth1, 0xFF, screen_bytes);
    std::memset(depth2, 0xFF, screen_bytes);
}
