/*
 * Counts nested holds; the first installs note(), and the last restores the saved handlers before
 * raising what was noted.
 */
#include "base/heldsignals.h"

#include <csignal>

namespace {
constexpr int kCount = 2;
constexpr int kSignals[kCount] = {SIGINT, SIGTERM};
void (*s_before[kCount])(int);
int s_depth = 0; // compiles run on one thread; an undo within a write nests
volatile sig_atomic_t s_caught = 0;

void note(int signal)
{
    s_caught = signal;
}
} // namespace

HeldSignals::HeldSignals()
{
    if (s_depth++ > 0)
        return;
    s_caught = 0;
    for (int i = 0; i < kCount; ++i)
        s_before[i] = std::signal(kSignals[i], note);
}

HeldSignals::~HeldSignals()
{
    if (--s_depth > 0)
        return;
    // The earlier handlers go back first, since a signal raised before that would only reach
    // note() again.
    for (int i = 0; i < kCount; ++i)
        std::signal(kSignals[i], s_before[i]);
    const int caught = s_caught;
    for (int i = 0; i < kCount; ++i) {
        if (kSignals[i] == caught && s_before[i] != SIG_IGN)
            std::raise(caught);
    }
}
