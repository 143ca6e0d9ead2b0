#pragma once

#include <QtGlobal>

// The few socket calls the database connection makes beside its library. A socket is a
// qintptr: an int descriptor on POSIX systems, an unsigned SOCKET on Windows, where no number
// below zero marks a missing one.

// What a wait on a socket asks for and what it reports.
enum SocketEvent : short {
    SocketReadable = 0x1,
    SocketWritable = 0x2,
    SocketUrgent = 0x4,
    // A hang-up or an error, only ever reported.
    SocketFailed = 0x8,
};

// The value a missing socket has.
qintptr noSocket();
bool isSocket(qintptr socket);

// Waits up to timeoutMs for `events`: 1 with `happened` set, 0 when the time ran out, -1 when
// the wait failed; `interrupted` then says whether only a signal ended it.
int waitForSocket(qintptr socket, short events, int timeoutMs, short& happened, bool& interrupted);

// A socket of one's own for the same connection, or noSocket(); closed with closeSocket.
qintptr duplicateSocket(qintptr socket);
void closeSocket(qintptr socket);
// Whether two numbers are the same connection, a duplicate included.
bool sameConnection(qintptr a, qintptr b);
// Ends both directions, so a read blocked on any number of the connection returns at once.
void shutDownSocket(qintptr socket);
