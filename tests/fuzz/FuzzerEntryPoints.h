#pragma once

// libFuzzer's entry points, declared once so that each target's definitions have their
// prototype (and the compiler checks them against libFuzzer's).
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
