/*
 * Answers what word the guest code holds at an address without going through the bus. image_word
 * masks the address to 24 bits, tries the extra words, and otherwise lets image_region pick the
 * ROM image and the offset rule. Reading changes no state, and a false result leaves *word
 * untouched.
 */
#include "translator/code_image.h"

#include "core/bus.h"
#include "core/exec.h"

namespace {

constexpr uint32_t program_end = code_program_end;
constexpr uint32_t banked_start = code_banked_start;
constexpr uint32_t banked_end = code_banked_end;
constexpr uint32_t system_start = code_system_start;
constexpr uint32_t system_end = code_system_end;
constexpr uint32_t system_mirror_mask = 0x1FFFF;

}   // namespace

code_region image_region(uint32_t a) {
    a &= 0xFFFFFF;
    if (a < program_end) return region_program;
    if (a >= banked_start && a < banked_end) return region_banked;
    if (a >= system_start && a < system_end) return region_system;
    return region_none;
}

bool image_word(const code_image& image, uint32_t a, uint16_t* word) {
    a &= 0xFFFFFF;
    if (image.extra_words) {
        auto it = image.extra_words->find(a);
        if (it != image.extra_words->end()) {
            *word = it->second;
            return true;
        }
    }
    const uint8_t* base = nullptr;
    uint64_t size = 0, offset = 0;
    switch (image_region(a)) {
    case region_program:
        base = image.program;
        size = image.program_size;
        offset = a;
        break;
    case region_banked:
        base = image.program;
        size = image.program_size;
        offset = fixed_rom_span + (a - banked_start);   // bank 0 follows the fixed part
        break;
    case region_system:
        base = image.system;
        size = image.system_size;
        // Folds the mirrors onto one copy: $C20004 lies $20004 past the start and reads offset 4.
        offset = (a - system_start) & system_mirror_mask;
        break;
    default: return false;
    }
    // An absent image, an odd address or a word past the image's end fails here; extra words were
    // served before this test.
    if (!base || (a & 1) || offset + 2 > size) return false;
    *word = uint16_t(base[offset] << 8 | base[offset + 1]);
    return true;
}
