// Small helpers the test files share.
#pragma once

#include <string>

#include "tests/rom_file.h"

inline std::string rom_dir() { return HALVORN_ROM_DIR; }
inline std::string vectors_dir() { return HALVORN_VECTORS_DIR; }
