/*
 * Maps the socket helpers onto POSIX descriptor calls, translating event flags to poll's own bits
 * and back.
 */
#include "base/sockets.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

qintptr noSocket()
{
    return -1;
}

bool isSocket(qintptr socket)
{
    return socket >= 0;
}

int waitForSocket(qintptr socket, short events, int timeoutMs, short& happened, bool& interrupted)
{
    pollfd p{int(socket), 0, 0};
    if (events & SocketReadable)
        p.events |= POLLIN;
    if (events & SocketWritable)
        p.events |= POLLOUT;
    if (events & SocketUrgent)
        p.events |= POLLPRI;
    const int ready = ::poll(&p, 1, timeoutMs);
    // errno is looked at only after a failure, as a successful poll leaves it with an older value.
    interrupted = ready < 0 && errno == EINTR;
    happened = 0;
    if (p.revents & POLLIN)
        happened |= SocketReadable;
    if (p.revents & POLLOUT)
        happened |= SocketWritable;
    if (p.revents & POLLPRI)
        happened |= SocketUrgent;
    // poll reports these three without being asked, so they have no counterpart in the request
    // above.
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        happened |= SocketFailed;
    return ready;
}

qintptr duplicateSocket(qintptr socket)
{
    // A failure gives -1, which is the value of noSocket().
    return ::fcntl(int(socket), F_DUPFD_CLOEXEC, 0);
}

void closeSocket(qintptr socket)
{
    ::close(int(socket));
}

bool sameConnection(qintptr a, qintptr b)
{
    struct stat sa {
    }, sb{};
    // Duplicated descriptors refer to one socket and so share its inode number.
    return ::fstat(int(a), &sa) == 0 && ::fstat(int(b), &sb) == 0 && sa.st_ino == sb.st_ino;
}

void shutDownSocket(qintptr socket)
{
    ::shutdown(int(socket), SHUT_RDWR);
}
