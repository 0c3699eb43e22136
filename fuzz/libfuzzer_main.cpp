// The libFuzzer entry points of the one fuzz binary: it runs the target
// named by the link it was started through (fuzz_<name>), or by
// VD_FUZZ_TARGET, e.g. `VD_FUZZ_TARGET=fuzz_xml ./fuzz_targets corpus/`.
//
// libFuzzer's entropic schedule is off unless asked for (-entropic=1): with
// every library instrumented an input reaches tens of thousands of features,
// and keeping their frequencies took seven times the target's own work.
#include "replay_targets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const FuzzTarget *g_target = nullptr;

// libFuzzer reads its flags after this hook: the default goes in first.
void addDefaultFlags(int *argc, char ***argv)
{
    if (*argc < 1)
        return;
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-entropic=", 10) == 0)
            return;
    static std::vector<char *> args;
    static char entropic[] = "-entropic=0";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, entropic);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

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
    addDefaultFlags(argc, argv);
    return g_target->init(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return g_target->input(data, size);
}
