// The crash report: a fault that nothing handles prints its code, its address and the
// stack, function names with source lines, to the standard error stream; then the process ends.
#pragma once

#include "platform/os/os.h"

constexpr int crash_report_max_frames = 32;

void install_crash_report();
void crash_report(const os_fault* fault);
