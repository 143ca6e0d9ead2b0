/*
 * Maps the socket helpers onto Winsock, casting between qintptr and SOCKET at each call. Waiting
 * translates the event flags to WSAPoll's bits and back.
 */
#include "base/sockets.h"

#include <cstring>

#include <windows.h>
#include <winsock2.h>

qintptr noSocket()
{
    return qintptr(INVALID_SOCKET);
}

bool isSocket(qintptr socket)
{
    // Compared as a SOCKET, since a sign test would not fit an unsigned type.
    return SOCKET(socket) != INVALID_SOCKET;
}

int waitForSocket(qintptr socket, short events, int timeoutMs, short& happened, bool& interrupted)
{
    WSAPOLLFD p{SOCKET(socket), 0, 0};
    // The normal and the priority band are requested separately, so urgent data can be told from
    // ordinary data; POLLIN would cover both.
    if (events & SocketReadable)
        p.events |= POLLRDNORM;
    if (events & SocketWritable)
        p.events |= POLLWRNORM;
    if (events & SocketUrgent)
        p.events |= POLLRDBAND;
    const int ready = WSAPoll(&p, 1, timeoutMs);
    interrupted = ready == SOCKET_ERROR && WSAGetLastError() == WSAEINTR;
    happened = 0;
    if (p.revents & POLLRDNORM)
        happened |= SocketReadable;
    if (p.revents & POLLWRNORM)
        happened |= SocketWritable;
    if (p.revents & POLLRDBAND)
        happened |= SocketUrgent;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        happened |= SocketFailed;
    return ready == SOCKET_ERROR ? -1 : ready;
}

qintptr duplicateSocket(qintptr socket)
{
    // The description is made out for this same process and then opened as a second descriptor of
    // the socket. If that fails, INVALID_SOCKET comes back, which equals noSocket().
    WSAPROTOCOL_INFOW info;
    if (WSADuplicateSocketW(SOCKET(socket), GetCurrentProcessId(), &info) != 0)
        return noSocket();
    return qintptr(WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0));
}

void closeSocket(qintptr socket)
{
    closesocket(SOCKET(socket));
}

// Windows has no inode for a socket: the same connection has the same ends.
bool sameConnection(qintptr a, qintptr b)
{
    sockaddr_storage localA{}, localB{}, peerA{}, peerB{};
    int la = sizeof localA, lb = sizeof localB, pa = sizeof peerA, pb = sizeof peerB;
    // Both ends must be known: a socket without a peer fails getpeername and matches nothing, not
    // even itself.
    if (getsockname(SOCKET(a), reinterpret_cast<sockaddr*>(&localA), &la) != 0 ||
        getsockname(SOCKET(b), reinterpret_cast<sockaddr*>(&localB), &lb) != 0 ||
        getpeername(SOCKET(a), reinterpret_cast<sockaddr*>(&peerA), &pa) != 0 ||
        getpeername(SOCKET(b), reinterpret_cast<sockaddr*>(&peerB), &pb) != 0)
        return false;
    // Equal lengths are required first, so memcmp covers only the bytes filled in.
    return la == lb && pa == pb && std::memcmp(&localA, &localB, size_t(la)) == 0 &&
           std::memcmp(&peerA, &peerB, size_t(pa)) == 0;
}

void shutDownSocket(qintptr socket)
{
    shutdown(SOCKET(socket), SD_BOTH);
}
