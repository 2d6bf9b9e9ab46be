// Small helpers the test files share.
#pragma once

#include <string>

#include "roms/rom_file.h"

inline std::string rom_dir() { return HALVORN_ROM_DIR; }
// The full published vectors, where the machine has them.
inline std::string vectors_dir() { return HALVORN_VECTORS_DIR; }
// The part of them the repository keeps, present in every clone.
inline std::string kept_vectors_dir() { return HALVORN_KEPT_VECTORS_DIR; }
