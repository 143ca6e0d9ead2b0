#pragma once

// How a connection waits for the server: each of the library's non-blocking calls runs to its end,
// every wait blocking in poll or in a local event loop, and never past the deadline of the whole
// connect or statement.

#include "base/sockets.h"

#include <mysql.h>

#include <QDeadlineTimer>
#include <QEventLoop>

#include <condition_variable>
#include <mutex>
#include <thread>

// How a connection waits: blocking in poll, or in a local event loop that Cancel can end.
struct ClientWait {
    bool eventLoop = false;
    bool cancelled = false;
    QEventLoop* loop = nullptr; // the loop waiting now
};

// The deadline of a whole connect or statement. The library hands its waits back to us, and those
// end at the deadline; but once TLS is up its reads and its handshake wait on the socket inside
// the library, where no deadline of ours reaches. So a watcher thread shuts the socket down when
// the deadline passes, and the read blocked on it returns at once. It works on a duplicate of the
// socket, so that it never touches a number the library has closed and the system given away.
class Deadline {
public:
    explicit Deadline(int seconds);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // Called whenever the library hands control back: the socket it works on from then on.
    void watch(MYSQL* mysql, bool waiting = false);
    qint64 remainingTime() const { return m_timer.remainingTime(); }
    // Set once a wait ran out, or the socket was shut down for it.
    bool passed() const
    {
        std::lock_guard lock(m_mutex);
        return m_passed || m_timedOut;
    }
    void ranOut() { m_timedOut = true; }

private:
    // A connect that tries the next address of a host may get the number of the socket it closed.
    bool sameSocket(qintptr fd) const;

    QDeadlineTimer m_timer;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_passed = false;
    bool m_timedOut = false;
    qintptr m_watched = noSocket();
    qintptr m_socket = noSocket();
    std::thread m_thread;
};

// Waits for what the library asks (its socket, or its own timer for one read or write), but never
// past the deadline of the whole connect or statement. Once that has passed, the library is told
// its timer ran out, so it fails the step as it fails its own time limit, and nothing is waited
// for any more.
int waitForLibrary(MYSQL* mysql, int status, Deadline& deadline, ClientWait& control);

// Runs one non-blocking call to its end: start(&ret) begins it, cont(&ret, status) goes on
// after each wait.
template <typename Ret, typename Start, typename Cont>
Ret runUntil(MYSQL* mysql, ClientWait& control, Deadline& deadline, Start start, Cont cont)
{
    deadline.watch(mysql);
    Ret ret{};
    int status = start(&ret);
    while (status)
        status = cont(&ret, waitForLibrary(mysql, status, deadline, control));
    return ret;
}
