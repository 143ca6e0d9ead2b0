/*
 * Hands connectionFailureDetails() a host setting and an error message and compares the whole text
 * it returns. Each row of details_data() is one run of details(). No connection is made: the
 * messages are literals, so the test needs neither server nor network.
 */
#include "db/connectionfailure.h"

#include <QTest>

// What the detailed text of a failed connection's box says for the failures a real server does
// not give on demand here (the database tests meet a refused port, login and database).
class TestConnectionFailure : public QObject {
    Q_OBJECT

private slots:
    void details_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // The setting has no port, so the 3306 passed by details() is filled in and the text says
        // so. The error number comes from the brackets at the end of the message.
        QTest::newRow("refused, default port")
            << "127.0.0.1"
            << "Can't connect to server on '127.0.0.1' (111)"
            << "Tried 127.0.0.1:3306 (the host \"127.0.0.1\" of the settings, with the port 3306).\n"
               "Error 111, connection refused: nothing listens on 127.0.0.1:3306: is the server running, is the "
               "port right?";
        // The message gives the bare ::1, but the text keeps the brackets, without which the port
        // could not be told from the address.
        QTest::newRow("refused, IPv6 with a port")
            << "[::1]:3307"
            << "Can't connect to server on '::1' (111)"
            << "Tried [::1]:3307 (the host \"[::1]:3307\" of the settings).\n"
               "Error 111, connection refused: nothing listens on [::1]:3307: is the server running, is the port "
               "right?";
        // The 2 in the message is not explained as a number here; the advice about the socket
        // takes its place.
        QTest::newRow("local socket")
            << "localhost"
            << "Can't connect to local server through socket '/run/mysqld/mysqld.sock' (2)"
            << "Tried localhost:3306 (the host \"localhost\" of the settings, with the port 3306).\n"
               "No server answers on this machine's local socket: for \"localhost\" the client library uses the "
               "socket, not the port. Is the server running? Write 127.0.0.1 to connect to port 3306 over TCP.";
        QTest::newRow("unknown host")
            << "gamedb.example:3307"
            << "Unknown server host 'gamedb.example' (-2)"
            << "Tried gamedb.example:3307 (the host \"gamedb.example:3307\" of the settings).\n"
               "The name gamedb.example is not known here: is it spelt right?";
        // This message has no error number in brackets, and its 10 seconds must not be taken for
        // one.
        QTest::newRow("timed out")
            << "10.0.0.9:3307"
            << "Connecting to server on '10.0.0.9' timed out after 10 seconds"
            << "Tried 10.0.0.9:3307 (the host \"10.0.0.9:3307\" of the settings).\n"
               "10.0.0.9:3307 did not answer in time: is the host right, or does a firewall drop the connection?";
        QTest::newRow("no route") << "10.0.0.9:3307"
                                  << "Can't connect to server on '10.0.0.9' (113)"
                                  << "Tried 10.0.0.9:3307 (the host \"10.0.0.9:3307\" of the settings).\n"
                                     "Error 113: no route to 10.0.0.9: is its address right, is the network up?";
        // A number without an explanation of its own is still passed on to the user.
        QTest::newRow("another system error") << "10.0.0.9:3307"
                                              << "Can't connect to server on '10.0.0.9' (24)"
                                              << "Tried 10.0.0.9:3307 (the host \"10.0.0.9:3307\" of the settings).\n"
                                                 "Error 24 is the system's error number for the attempt.";
        // With nothing to explain, the text ends after the first sentence, without a trailing line
        // break.
        QTest::newRow("nothing known of it") << "10.0.0.9:3307"
                                             << "Out of memory"
                                             << "Tried 10.0.0.9:3307 (the host \"10.0.0.9:3307\" of the settings).";
        // 99999 is above 65535, the highest port. No address comes out of such a setting, so the
        // "Tried" line is left out.
        QTest::newRow("a setting that is no host")
            << "host:99999"
            << "The database host setting \"host:99999\" is not valid"
            << "\"host:99999\" is not a host, a host:port or an [IPv6 address]:port.";
    }
    void details()
    {
        QFETCH(QString, host);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(connectionFailureDetails(host, 3306, message), expected);
    }
};

QTEST_GUILESS_MAIN(TestConnectionFailure)
#include "tst_connectionfailure.moc"
