// The dispatcher: runs translated routines or the interpreter up to a cycle target and enters
// interrupts; the miss list, statistics and profile beside it.
#pragma once

#include <cstdint>

#include "translated/routine.h"

void exec_init(const entry_point* table, uint64_t count, int interp_only);
recompiled_routine* exec_lookup(uint32_t address);
void exec_run(int64_t target);
void exec_lower_target(int64_t target);
void exec_irq_changed();
void exec_set_verify(int on);
[[noreturn]] void fatal_wrong_entry(uint32_t pc);

void exec_record_miss(uint32_t pc);
void exec_report();
int dump_misses(const char* path);
int compare_u32(const void* a, const void* b);
