// The libFuzzer entry points of the one fuzz binary: it runs the target
// named by the link it was started through (fuzz_<name>), or by
// VD_FUZZ_TARGET, e.g. `VD_FUZZ_TARGET=fuzz_xml ./fuzz_targets corpus/`.
#include "replay_targets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const FuzzTarget *g_target = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    std::string name;
    if (const char *chosen = std::getenv("VD_FUZZ_TARGET"); chosen && *chosen) {
        name = chosen;
    } else if (*argc > 0) {
        name = (*argv)[0];
        name = name.substr(name.find_last_of('/') + 1);
    }
    for (const FuzzTarget *t = kFuzzTargets; t->name; ++t)
        if (name == t->name)
            g_target = t;
    if (!g_target) {
        std::fprintf(stderr, "no fuzz target \"%s\": start the binary as fuzz_<name> or set VD_FUZZ_TARGET to one of:",
                     name.c_str());
        for (const FuzzTarget *t = kFuzzTargets; t->name; ++t)
            std::fprintf(stderr, " %s", t->name);
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    return g_target->init(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return g_target->input(data, size);
}
