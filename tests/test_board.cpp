// The test program's machine has the board's devices behind its missing pages, as the
// program's has from start-up: every test that reaches a device through the bus finds it.
#include <gtest/gtest.h>

#include "machine/memory_map.h"

namespace {

struct board_environment : ::testing::Environment {
    void SetUp() override { machine_map_devices(); }
};

[[maybe_unused]] ::testing::Environment* const board =
    ::testing::AddGlobalTestEnvironment(new board_environment);

}   // namespace
