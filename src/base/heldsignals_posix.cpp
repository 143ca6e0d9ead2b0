/*
 * Swaps the process's handlers for ones that only note a signal's number, and raises that signal
 * once the outermost hold has put the earlier handlers back.
 */
#include "base/heldsignals.h"

#include <csignal>

namespace {
constexpr int kCount = 3;
constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction s_before[kCount];
int s_depth = 0; // compiles run on one thread; an undo within a write nests
volatile sig_atomic_t s_caught = 0;
} // namespace

HeldSignals::HeldSignals()
{
    // A nested hold must not install again: it would save the noting handler as the earlier one.
    if (s_depth++ > 0)
        return;
    s_caught = 0;
    struct sigaction note = {};
    note.sa_handler = [](int signal) { s_caught = signal; };
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (int i = 0; i < kCount; ++i)
        sigaction(kSignals[i], &note, &s_before[i]);
}

HeldSignals::~HeldSignals()
{
    if (--s_depth > 0)
        return;
    for (int i = 0; i < kCount; ++i)
        sigaction(kSignals[i], &s_before[i], nullptr);
    const int caught = s_caught;
    for (int i = 0; i < kCount; ++i) {
        // With nothing caught, 0 matches no entry.
        if (kSignals[i] == caught && s_before[i].sa_handler != SIG_IGN)
            ::raise(caught);
    }
}
