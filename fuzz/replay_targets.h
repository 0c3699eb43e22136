// The fuzz targets linked into the corpus replayer or the one libFuzzer
// binary, ended by a null entry.
#pragma once
#include <cstddef>
#include <cstdint>

struct FuzzTarget {
    const char *name;
    int (*input)(const uint8_t *data, size_t size);
    int (*init)(int *argc, char ***argv); // once, before the first input
};

extern const FuzzTarget kFuzzTargets[];
