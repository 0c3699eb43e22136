#include "platform/Interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_requested = 0;

void onSignal(int sig)
{
    if (g_requested) {
        // Asked twice: the user wants out now.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_requested = 1;
}

} // namespace

void vdInstallInterruptHandler()
{
    g_requested = 0;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

void vdRemoveInterruptHandler()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool vdInterruptRequested() { return g_requested != 0; }
