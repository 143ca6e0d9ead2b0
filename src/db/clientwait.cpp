#include "db/clientwait.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

Deadline::Deadline(int seconds) : m_timer(qint64(std::max(1, seconds)) * 1000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timer.remainingTime());
    m_thread = std::thread([this, until] {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_until(lock, until, [this] { return m_done; }))
            return;
        m_passed = true;
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
    });
}

Deadline::~Deadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_one();
    m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

void Deadline::watch(MYSQL* mysql, bool waiting)
{
    const my_socket fd = mysql_get_socket(mysql);
    if (fd < 0 || (fd == m_watched && !(waiting && !sameSocket(fd))))
        return;
    std::lock_guard lock(m_mutex);
    if (m_socket >= 0)
        ::close(m_socket);
    m_watched = fd;
    m_socket = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_passed && m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

bool Deadline::sameSocket(int fd) const
{
    struct stat a {
    }, b{};
    return m_socket >= 0 && ::fstat(fd, &a) == 0 && ::fstat(m_socket, &b) == 0 && a.st_ino == b.st_ino;
}

namespace {

// The socket's events as poll reports them, from a local event loop that runs everything else
// meanwhile; none when the time ran out or the wait was cancelled.
short waitInEventLoop(const pollfd& p, int timeoutMs, ClientWait& wait)
{
    QEventLoop loop;
    short happened = 0;
    std::optional<QSocketNotifier> notifiers[3];
    const std::pair<short, QSocketNotifier::Type> kinds[] = {
        {POLLIN, QSocketNotifier::Read}, {POLLOUT, QSocketNotifier::Write}, {POLLPRI, QSocketNotifier::Exception}};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        if (!(p.events & kinds[i].first))
            continue;
        notifiers[i].emplace(qintptr(p.fd), kinds[i].second);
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
    pollfd p{mysql_get_socket(mysql), 0, 0};
    if (status & MYSQL_WAIT_READ)
        p.events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE)
        p.events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT)
        p.events |= POLLPRI;
    for (;;) {
        qint64 wait = deadline.remainingTime();
        if (status & MYSQL_WAIT_TIMEOUT)
            wait = std::min<qint64>(wait, mysql_get_timeout_value_ms(mysql));
        int ready = 0;
        if (wait > 0 && control.eventLoop) {
            p.revents = waitInEventLoop(p, int(wait), control);
            ready = p.revents ? 1 : 0;
            if (control.cancelled)
                return MYSQL_WAIT_TIMEOUT;
        } else if (wait > 0) {
            ready = ::poll(&p, 1, int(wait));
        }
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            deadline.ranOut();
            return MYSQL_WAIT_TIMEOUT;
        }
        int happened = 0;
        // A hang-up or an error is for the library's own read or write to find.
        const short failed = POLLHUP | POLLERR | POLLNVAL;
        if (p.revents & (POLLIN | failed))
            happened |= status & MYSQL_WAIT_READ;
        if (p.revents & (POLLOUT | failed))
            happened |= status & MYSQL_WAIT_WRITE;
        if (p.revents & POLLPRI)
            happened |= MYSQL_WAIT_EXCEPT;
        return happened ? happened : (status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE));
    }
}
