// Palette RAM: two banks of 4,096 colour words, raw and converted.
#pragma once

#include <cstdint>

uint16_t palette_read(uint32_t address);
void palette_write(uint32_t address, uint16_t value);
void palette_select_bank(int v);
uint32_t palette_to_argb(uint16_t word);
