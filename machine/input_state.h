// The controls of one frame, ten bytes, active high here; the I/O ports read them active low.
#pragma once

#include <cstdint>

struct input_state {
    uint8_t p1;   // player 1: up down left right A B C D, bits 0-7
    uint8_t p2;
    uint8_t start;
    uint8_t start2;
    uint8_t select;
    uint8_t select2;   // second select; scripts never touch it
    uint8_t coin;
    uint8_t coin2;
    uint8_t service;
    uint8_t test;
};
static_assert(sizeof(input_state) == 10);
