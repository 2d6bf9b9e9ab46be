/* The compiled-code corpus: small C programs built twice, for the 68000 (into the program ROM
   of the compiled ROM set) and for the host (into the test that checks the 68000's results).
   Every program returns one 32-bit value that sums up all it computed.

   The guest leaves its results in work RAM, every long big-endian:

     $10E000  marker    0 while the programs run, CORPUS_DONE once every result is stored,
                        CORPUS_FAULT after an exception no program should raise
     $10E004  count     number of programs (corpus_program_count)
     $10E008  vblanks   vertical-blank interrupts taken since the start-up
     $10E010  results   one long per program, in the order of corpus_programs

   Only fixed-size types are used: long is 32 bits on the 68000 and 64 on the host. */
#ifndef CORPUS_H
#define CORPUS_H

#include <stddef.h>
#include <stdint.h>

#define CORPUS_RESULTS_ADDRESS 0x10E000u
#define CORPUS_MARKER_OFFSET 0x0u
#define CORPUS_COUNT_OFFSET 0x4u
#define CORPUS_VBLANKS_OFFSET 0x8u
#define CORPUS_FIRST_RESULT_OFFSET 0x10u
#define CORPUS_DONE 0x444F4E45u  /* "DONE" */
#define CORPUS_FAULT 0x4641494Cu /* "FAIL" */

#ifdef __cplusplus
extern "C" {
#endif

struct corpus_program {
    const char* name;
    uint32_t (*run)(void);
};

extern const struct corpus_program corpus_programs[];
extern const int corpus_program_count;

/* The programs, one per file or a few per file. */
uint32_t corpus_sort_insertion(void);
uint32_t corpus_sort_quick(void);
uint32_t corpus_sort_heap(void);
uint32_t corpus_crc32(void);
uint32_t corpus_crc16(void);
uint32_t corpus_adler32(void);
uint32_t corpus_fixed_point(void);
uint32_t corpus_format(void);
uint32_t corpus_bytecode(void);
uint32_t corpus_function_pointers(void);
uint32_t corpus_muldiv32(void);
uint32_t corpus_muldiv64(void);
uint32_t corpus_serialise(void);
uint32_t corpus_strings(void);

/* Shared helpers. */
uint32_t corpus_mix(uint32_t hash, uint32_t value);
uint32_t corpus_random(uint32_t* state);
uint32_t crc32_bytes(const uint8_t* data, uint32_t length);
uint16_t crc16_bytes(const uint8_t* data, uint32_t length);
uint32_t adler32_bytes(const uint8_t* data, uint32_t length);
int format_text(char* out, int size, const char* format, ...);

#ifdef __cplusplus
}
#endif

#endif
