// Small helpers the test files share.
#pragma once

#include <cstdint>
#include <string>

inline std::string rom_dir() { return HALVORN_ROM_DIR; }
inline std::string vectors_dir() { return HALVORN_VECTORS_DIR; }
