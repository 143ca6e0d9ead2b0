/*
 * Carries a non-blocking library call through its waits and bounds them all by one deadline.
 * waitForLibrary turns the library's status bits into socket events, waits for them, and turns
 * what happened back into status bits. Meanwhile a Deadline's thread sleeps until the same moment,
 * then shuts down a duplicate of the socket, which ends reads the library blocks on by itself.
 * watch keeps that duplicate on the socket in use.
 */
#include "db/clientwait.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

// A limit below one second is raised to one: 0 gives 1000 ms.
Deadline::Deadline(int seconds) : m_timer(qint64(std::max(1, seconds)) * 1000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timer.remainingTime());
    m_thread = std::thread([this, until] {
        std::unique_lock lock(m_mutex);
        // True means the destructor set m_done; false means the time is up. The lock is held again
        // either way, so watch cannot swap m_socket during the shutdown.
        if (m_wake.wait_until(lock, until, [this] { return m_done; }))
            return;
        m_passed = true;
        if (isSocket(m_socket))
            shutDownSocket(m_socket);
    });
}

Deadline::~Deadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_one();
    // Joined before the close below, so the thread cannot use m_socket after it is closed.
    m_thread.join();
    if (isSocket(m_socket))
        closeSocket(m_socket);
}

void Deadline::watch(MYSQL* mysql, bool waiting)
{
    const qintptr fd = qintptr(mysql_get_socket(mysql));
    // A known number is looked at again only before a wait: if the library closed socket 7 and got
    // 7 anew, the old duplicate belongs to another connection.
    if (!isSocket(fd) || (fd == m_watched && !(waiting && !sameSocket(fd))))
        return;
    std::lock_guard lock(m_mutex);
    if (isSocket(m_socket))
        closeSocket(m_socket);
    m_watched = fd;
    m_socket = duplicateSocket(fd);
    // The thread acts only once, so a socket that comes after the deadline is shut down here.
    if (m_passed && isSocket(m_socket))
        shutDownSocket(m_socket);
}

bool Deadline::sameSocket(qintptr fd) const
{
    return isSocket(m_socket) && sameConnection(fd, m_socket);
}

namespace {

// The socket's events as waitForSocket reports them, from a local event loop that runs everything
// else meanwhile; none when the time ran out or the wait was cancelled.
short waitInEventLoop(qintptr socket, short events, int timeoutMs, ClientWait& wait)
{
    QEventLoop loop;
    short happened = 0;
    std::optional<QSocketNotifier> notifiers[3];
    const std::pair<short, QSocketNotifier::Type> kinds[] = {{SocketReadable, QSocketNotifier::Read},
                                                             {SocketWritable, QSocketNotifier::Write},
                                                             {SocketUrgent, QSocketNotifier::Exception}};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        if (!(events & kinds[i].first))
            continue;
        notifiers[i].emplace(socket, kinds[i].second);
        QObject::connect(&*notifiers[i], &QSocketNotifier::activated, &loop, [&, event = kinds[i].first] {
            happened |= event;
            loop.quit();
        });
    }
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    wait.loop = &loop;
    loop.exec();
    // Cleared because the loop dies with this call.
    wait.loop = nullptr;
    return wait.cancelled ? 0 : happened;
}

} // namespace

int waitForLibrary(MYSQL* mysql, int status, Deadline& deadline, ClientWait& control)
{
    // A cancelled step is failed by the library as a step whose time ran out.
    if (control.cancelled)
        return MYSQL_WAIT_TIMEOUT;
    deadline.watch(mysql, true);
    const qintptr socket = qintptr(mysql_get_socket(mysql));
    short events = 0;
    short revents = 0;
    if (status & MYSQL_WAIT_READ)
        events |= SocketReadable;
    if (status & MYSQL_WAIT_WRITE)
        events |= SocketWritable;
    if (status & MYSQL_WAIT_EXCEPT)
        events |= SocketUrgent;
    for (;;) {
        qint64 wait = deadline.remainingTime();
        // The shorter limit wins: 9000 ms left and a library timer of 5000 ms wait 5000 ms. At 0
        // no wait starts and the step times out.
        if (status & MYSQL_WAIT_TIMEOUT)
            wait = std::min<qint64>(wait, mysql_get_timeout_value_ms(mysql));
        int ready = 0;
        bool interrupted = false;
        if (wait > 0 && control.eventLoop) {
            revents = waitInEventLoop(socket, events, int(wait), control);
            ready = revents ? 1 : 0;
            if (control.cancelled)
                return MYSQL_WAIT_TIMEOUT;
        } else if (wait > 0) {
            ready = waitForSocket(socket, events, int(wait), revents, interrupted);
        }
        // Waits again, with the time left worked out anew.
        if (ready < 0 && interrupted)
            continue;
        if (ready <= 0) {
            // Also reached when the library's shorter timer ended the wait, so passed() is then
            // true before the deadline.
            deadline.ranOut();
            return MYSQL_WAIT_TIMEOUT;
        }
        int happened = 0;
        // A hang-up or an error is for the library's own read or write to find.
        if (revents & (SocketReadable | SocketFailed))
            happened |= status & MYSQL_WAIT_READ;
        if (revents & (SocketWritable | SocketFailed))
            happened |= status & MYSQL_WAIT_WRITE;
        if (revents & SocketUrgent)
            happened |= MYSQL_WAIT_EXCEPT;
        return happened ? happened : (status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE));
    }
}
