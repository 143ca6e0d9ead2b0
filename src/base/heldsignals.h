#pragma once

// SIGINT, SIGTERM and SIGHUP wait while the package is put in place or taken back: the step in
// progress is finished, and the signal takes effect once the folder is whole again. Blocking them
// in this thread alone would not do: the system hands a signal sent to the process to any thread
// that does not block it (the window has several), so for that while a handler of the process
// only notes it, and it is raised again once the earlier handling is back. Windows has no SIGHUP:
// there only SIGINT and SIGTERM wait. Holds nest; compiles run on one thread.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
};
