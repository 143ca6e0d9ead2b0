/*
 * Turns a failed connect into text for the user: first the address tried, then a likely cause
 * where one is recognised. The address comes from parsing the host setting with the default port;
 * the cause comes from the wording of the library's message and the number systemError finds at
 * its end. The branches run from specific to general and the first match wins, so their order
 * matters.
 */
#include "db/connectionfailure.h"

#include "db/mysqlclient.h"

#include <QRegularExpression>

namespace {

// The system error number the client library puts at the end of a connect failure: "(111)".
int systemError(const QString& message, bool* found)
{
    // Anchored to the end, so numbers earlier in the message are passed over; the minus sign lets
    // resolver errors such as "(-2)" through.
    static const QRegularExpression number(QStringLiteral("\\((-?\\d+)\\)\\s*$"));
    const QRegularExpressionMatch m = number.match(message);
    *found = m.hasMatch();
    // found tells a message without a number from one that ends in "(0)".
    return *found ? m.captured(1).toInt() : 0;
}

} // namespace

QString connectionFailureDetails(const QString& hostSetting, int defaultPort, const QString& message)
{
    const std::optional<DatabaseAddress> address = parseDatabaseAddress(hostSetting, defaultPort);
    if (!address)
        return QStringLiteral("\"%1\" is not a host, a host:port or an [IPv6 address]:port.").arg(hostSetting);
    const QString host = address->host.isEmpty() ? QStringLiteral("localhost") : address->host;
    // An IPv6 host gets brackets to keep its colons apart from the port's: ::1 with 3306 reads
    // [::1]:3306.
    const QString place = (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
                          QLatin1Char(':') + QString::number(address->port);
    // The port is mentioned again only if the setting left it out: "db" with default 3306 gives
    // "Tried db:3306 (the host "db" of the settings, with the port 3306)."
    QString tried = QStringLiteral("Tried %1 (the host \"%2\" of the settings%3).")
                        .arg(place, hostSetting,
                             address->portGiven ? QString() : QStringLiteral(", with the port %1").arg(address->port));

    bool numbered = false;
    const int code = systemError(message, &numbered);
    QString meaning;
    // Tested before the numbers, since a socket failure can end in "(111)" too and would be told
    // as a refused TCP port.
    if (message.contains(QLatin1String("through socket"))) {
        // For "localhost" the client library takes the server's local socket, not the port.
        meaning = QStringLiteral("No server answers on this machine's local socket: for \"localhost\" the client "
                                 "library uses the socket, not the port. Is the server running? Write 127.0.0.1 to "
                                 "connect to port %1 over TCP.")
                      .arg(address->port);
    } else if (message.startsWith(QLatin1String("Unknown server host")) || (numbered && code < 0)) {
        meaning = QStringLiteral("The name %1 is not known here: is it spelt right?").arg(host);
    } else if (numbered && code == 111) {
        // 111, 110, 113 and 101 are Linux error numbers: refused, timed out, no route to host,
        // network unreachable.
        meaning = QStringLiteral("Error 111, connection refused: nothing listens on %1: is the server running, is "
                                 "the port right?")
                      .arg(place);
    } else if ((numbered && code == 110) || message.contains(QLatin1String("timed out"))) {
        meaning = QStringLiteral("%1 did not answer in time: is the host right, or does a firewall drop the "
                                 "connection?")
                      .arg(place);
    } else if (numbered && (code == 113 || code == 101)) {
        meaning =
            QStringLiteral("Error %1: no route to %2: is its address right, is the network up?").arg(code).arg(host);
    } else if (message.startsWith(QLatin1String("Access denied")) &&
               message.contains(QLatin1String(" to database '"))) {
        // Must come before the plain "Access denied" test, which would match this message too and
        // blame the login.
        meaning = QStringLiteral("The server answered: this login may not use that database, or there is no database "
                                 "of that name: check \"Database Name\".");
    } else if (message.startsWith(QLatin1String("Access denied"))) {
        meaning = QStringLiteral("The server answered and refused the login: check \"Database login\" and \"Database "
                                 "Password\".");
    } else if (message.startsWith(QLatin1String("Unknown database"))) {
        meaning = QStringLiteral("The server answered, but has no database of that name: check \"Database Name\".");
    } else if (numbered) {
        meaning = QStringLiteral("Error %1 is the system's error number for the attempt.").arg(code);
    }
    // With neither a known wording nor a number, the address line stands alone.
    return meaning.isEmpty() ? tried : tried + QLatin1Char('\n') + meaning;
}
