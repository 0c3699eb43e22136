// The libFuzzer entry points of the one fuzz binary: it runs the target
// named by the link it was started through (fuzz_<name>), or by
// VD_FUZZ_TARGET, e.g. `VD_FUZZ_TARGET=fuzz_xml ./fuzz_targets corpus/`.
//
// libFuzzer's entropic schedule is off unless asked for (-entropic=1): with
// every library instrumented an input reaches tens of thousands of features,
// and keeping their frequencies took seven times the target's own work.
// A target's own defaults are the flags in fuzz/options/<name>.options, one
// a line (say a smaller -max_len where the corpus keeps large inputs for the
// replay but mutating them costs more than it finds). Flags given on the
// command line win.
#include "replay_targets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const FuzzTarget *g_target = nullptr;

std::vector<std::string> defaultFlags(const std::string &target)
{
    std::vector<std::string> flags{"-entropic=0"};
    std::ifstream in(std::string(VD_FUZZ_OPTIONS_DIR) + "/" + target + ".options");
    for (std::string line; std::getline(in, line);)
        if (line.size() > 1 && line[0] == '-')
            flags.push_back(line.substr(0, line.find_last_not_of(" \t\r") + 1));
    return flags;
}

// libFuzzer reads its flags after this hook: the defaults go in first,
// each unless the command line names the same flag.
void addDefaultFlags(const std::string &target, int *argc, char ***argv)
{
    if (*argc < 1)
        return;
    static std::vector<std::string> added;
    static std::vector<char *> args;
    args.assign(*argv, *argv + *argc);
    for (const std::string &flag : defaultFlags(target)) {
        const std::string name = flag.substr(0, flag.find('=') + 1);
        bool given = false;
        for (int i = 1; i < *argc; ++i)
            given = given || std::strncmp((*argv)[i], name.c_str(), name.size()) == 0;
        if (!given)
            added.push_back(flag);
    }
    for (std::string &flag : added)
        args.insert(args.begin() + 1, flag.data());
    *argc = int(args.size());
    args.push_back(nullptr);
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
    addDefaultFlags(name, argc, argv);
    return g_target->init(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return g_target->input(data, size);
}
