#pragma once

#include <QString>

// What a failed connection attempt means, for the detailed text of the box that tells it: the
// host and port tried and, from the client library's message and the system error number at its
// end, what went wrong and what to look at ("nothing listens on 127.0.0.1:3307: is the server
// running, is the port right?"). `hostSetting` and `defaultPort` are the connection's Hostname
// and Port.
QString connectionFailureDetails(const QString& hostSetting, int defaultPort, const QString& message);
