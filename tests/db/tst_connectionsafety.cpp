// What the connection does before and around a login, without a real server: the host setting
// and its port, a client option file it refuses, the time limits against a host that never
// answers and against fake servers that answer a byte at a time, and a fake server that asks
// for the password in clear text.

#include "db/mysqlclient.h"
#include "fakeserver.h"
#include "plantedfiles.h"
#include "testfiles.h"
#include "timelimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <mysql.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// A loopback socket that listens and never accepts nor answers: the kernel completes the TCP
// handshake, and a client then waits for a greeting that never comes.
class SilentListener {
public:
    explicit SilentListener(bool ipv6 = false)
    {
        m_fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        sockaddr_storage storage{};
        socklen_t size = 0;
        if (ipv6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            size = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof *a;
        }
        auto* addr = reinterpret_cast<sockaddr*>(&storage);
        if (::bind(m_fd, addr, size) != 0 || ::listen(m_fd, 4) != 0 || ::getsockname(m_fd, addr, &size) != 0)
            return;
        m_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                            : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~SilentListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }
    // Takes the connections that reached the socket so far.
    int arrived()
    {
        int count = 0;
        for (int fd; (fd = ::accept(m_fd, nullptr, nullptr)) >= 0; ++count)
            ::close(fd);
        return count;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// The fake server: greets as a MariaDB server without TLS, then asks the client to switch to
// clear-text login, and keeps every byte the client sends, one file per connection.
const char* const FakeServer = R"PY(
import os, socket, struct, sys
out = sys.argv[1]
srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.bind(("127.0.0.1", 0))
srv.listen(4)
print(srv.getsockname()[1], flush=True)

def packet(seq, body):
    return struct.pack("<I", len(body))[:3] + bytes([seq]) + body

def read_packet(conn, log):
    head = b""
    while len(head) < 4:
        chunk = conn.recv(4 - len(head))
        if not chunk:
            return None
        head += chunk
        log.write(chunk)
    size = head[0] | head[1] << 8 | head[2] << 16
    body = b""
    while len(body) < size:
        chunk = conn.recv(size - len(body))
        if not chunk:
            break
        body += chunk
        log.write(chunk)
    log.flush()
    return head[3], body

# CONNECT_WITH_DB, PROTOCOL_41, SECURE_CONNECTION, PLUGIN_AUTH, as a MariaDB server (no CLIENT_MYSQL); no SSL.
caps = 0x8 | 0x200 | 0x8000 | 0x80000
scramble = b"abcdefghijklmnopqrst"
greeting = (bytes([10]) + b"5.5.5-10.11.0-MariaDB\0" + struct.pack("<I", 7) + scramble[:8] + b"\0"
            + struct.pack("<H", caps & 0xFFFF) + bytes([33]) + struct.pack("<H", 2)
            + struct.pack("<H", caps >> 16) + bytes([21]) + b"\0" * 10 + scramble[8:] + b"\0"
            + b"mysql_native_password\0")
n = 0
while True:
    conn, _ = srv.accept()
    n += 1
    conn.settimeout(5)
    with open(os.path.join(out, "connection-%d" % n), "wb") as log:
        try:
            conn.sendall(packet(0, greeting))
            got = read_packet(conn, log)
            if got:
                conn.sendall(packet(got[0] + 1, b"\xfemysql_clear_password\0"))
                read_packet(conn, log)
        except OSError:
            pass
    conn.close()
)PY";

// A fake MariaDB server that answers a byte at a time, one byte every STEP seconds, so that no
// single read waits long: "greeting" drips its greeting; "result" greets, accepts any login
// and drips the result set of each COM_QUERY. The first byte of every packet the client sends
// is kept in OUT/commands, one line each.
const char* const DrippingServer = R"PY(
import os, socket, struct, sys, time
mode, step, out = sys.argv[1], float(sys.argv[2]), sys.argv[3]
srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.bind(("127.0.0.1", 0))
srv.listen(4)
print(srv.getsockname()[1], flush=True)

def packet(seq, body):
    return struct.pack("<I", len(body))[:3] + bytes([seq]) + body

def text(b):
    return bytes([len(b)]) + b

def read_packet(conn):
    data = b""
    while len(data) < 4 or len(data) < 4 + (data[0] | data[1] << 8 | data[2] << 16):
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    with open(os.path.join(out, "commands"), "a") as log:
        log.write("%d\n" % data[4] if len(data) > 4 else "empty\n")
    return data[3], data[4:]

def drip(conn, data):
    for i in range(len(data)):
        conn.sendall(data[i:i + 1])
        time.sleep(step)

# CONNECT_WITH_DB, PROTOCOL_41, SECURE_CONNECTION, PLUGIN_AUTH, as a MariaDB server; no SSL.
greeting = mariadb_greeting(0x8 | 0x200 | 0x8000 | 0x80000)
ok = b"\0\0\0\2\0\0\0"
eof = b"\xfe\0\0\2\0"
column = (text(b"def") + text(b"") + text(b"") + text(b"") + text(b"name") + text(b"") + bytes([0x0c])
          + struct.pack("<H", 33) + struct.pack("<I", 80) + bytes([0xfd]) + struct.pack("<H", 0) + b"\0\0\0")
result = (packet(1, b"\x01") + packet(2, column) + packet(3, eof) + packet(4, text(b"Marsh_Toad ( 70001 )"))
          + packet(5, eof))
while True:
    conn, _ = srv.accept()
    try:
        if mode == "greeting":
            drip(conn, greeting)
        else:
            conn.sendall(greeting)
            login = read_packet(conn)
            conn.sendall(packet(login[0] + 1, ok))
            while True:
                got = read_packet(conn)
                if not got or got[1][:1] != b"\x03":
                    break
                drip(conn, result)
    except (OSError, TypeError):
        pass
    conn.close()
)PY";

} // namespace

class TestConnectionSafety : public QObject {
    Q_OBJECT

private slots:
    void hostSetting_data();
    void hostSetting();
    void unparsableHostTriesNothing_data();
    void unparsableHostTriesNothing();
    void refusedOptionFileTriesNothing_data();
    void refusedOptionFileTriesNothing();
    void refusedPortIsTold();
    void silentServerGivesUpInTime_data();
    void silentServerGivesUpInTime();
    void drippingServerGivesUpInTime_data();
    void drippingServerGivesUpInTime();
    void checkedCertificateSendsNothingInClear();
    void clearTextLoginGetsNothing();
    void plantedClientOptionsAreNotRead_data();
    void plantedClientOptionsAreNotRead();
};

void TestConnectionSafety::hostSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("portGiven");
    QTest::newRow("name") << "db.example" << true << "db.example" << 3306 << false;
    QTest::newRow("address") << "192.0.2.7" << true << "192.0.2.7" << 3306 << false;
    QTest::newRow("empty") << "" << true << "" << 3306 << false;
    QTest::newRow("name:port") << "db.example:3307" << true << "db.example" << 3307 << true;
    QTest::newRow("address:port") << "192.0.2.7:1" << true << "192.0.2.7" << 1 << true;
    QTest::newRow("highest port") << "db:65535" << true << "db" << 65535 << true;
    QTest::newRow("leading zero") << "db:03307" << true << "db" << 3307 << true;
    QTest::newRow("bare IPv6") << "2001:db8::7" << true << "2001:db8::7" << 3306 << false;
    QTest::newRow("bare IPv6 loopback") << "::1" << true << "::1" << 3306 << false;
    QTest::newRow("[IPv6]") << "[2001:db8::7]" << true << "2001:db8::7" << 3306 << false;
    QTest::newRow("[IPv6]:port") << "[2001:db8::7]:3310" << true << "2001:db8::7" << 3310 << true;
    QTest::newRow("port 0") << "db:0" << false << "" << 0 << false;
    QTest::newRow("port too high") << "db:65536" << false << "" << 0 << false;
    QTest::newRow("port far too high") << "db:99999999999" << false << "" << 0 << false;
    QTest::newRow("letters in port") << "db:33o6" << false << "" << 0 << false;
    QTest::newRow("sign") << "db:+3306" << false << "" << 0 << false;
    QTest::newRow("blank in port") << "db: 3306" << false << "" << 0 << false;
    QTest::newRow("empty port") << "db:" << false << "" << 0 << false;
    QTest::newRow("no host") << ":3306" << false << "" << 0 << false;
    QTest::newRow("[IPv6] empty port") << "[::1]:" << false << "" << 0 << false;
    QTest::newRow("[IPv6] junk after") << "[::1]3306" << false << "" << 0 << false;
    QTest::newRow("[IPv6] not closed") << "[::1:3306" << false << "" << 0 << false;
    QTest::newRow("[] empty") << "[]:3306" << false << "" << 0 << false;
}

void TestConnectionSafety::hostSetting()
{
    QFETCH(QString, setting);
    QFETCH(bool, parses);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, portGiven);
    const std::optional<DatabaseAddress> address = parseDatabaseAddress(setting, 3306);
    QCOMPARE(address.has_value(), parses);
    if (!parses)
        return;
    QCOMPARE(address->host, host);
    QCOMPARE(address->port, port);
    QCOMPARE(address->portGiven, portGiven);
}

void TestConnectionSafety::unparsableHostTriesNothing_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("letters after the port") << "127.0.0.1:%1x";
    QTest::newRow("port out of range") << "127.0.0.1:%1999";
    QTest::newRow("[IPv6] not closed") << "[127.0.0.1:%1";
}

void TestConnectionSafety::unparsableHostTriesNothing()
{
    QFETCH(QString, setting);
    SilentListener listener;
    QVERIFY(listener.port() > 0);
    TmySQLClient client;
    client.Hostname = setting.arg(listener.port());
    client.Port = listener.port();
    client.ConnectTimeout = 1;
    QStringList errors;
    client.OnConnect = [](QObject*) { QFAIL("connected"); };
    client.OnConnectError = [&](QObject*, const QString& msg) { errors << msg; };
    client.Connect();
    QCOMPARE(errors, QStringList{badHostSettingMessage(client.Hostname)});
    QVERIFY(errors.first().startsWith(QStringLiteral("DB Hostname (hostname) \"")));
    QCOMPARE(listener.arrived(), 0);
    QVERIFY(!client.Connected());
}

// A client option file whose TLS options would not take effect is told through the usual
// connection failure, and nothing reaches the network.
void TestConnectionSafety::refusedOptionFileTriesNothing_data()
{
    QTest::addColumn<QByteArray>("options"); // CONFIG stands for the scratch configuration folder
    QTest::addColumn<QString>("error");      // FILE stands for client.cnf
    QTest::newRow("unknown option") << QByteArray("[orvane]\nssl-mode=VERIFY_IDENTITY\n")
                                    << "Client option file FILE, line 2: \"ssl-mode\" is not an option Orvane reads "
                                       "(ssl-ca, ssl-capath, ssl-cert, ssl-key, ssl-crl, ssl-crlpath, ssl-cipher, "
                                       "tls-version, ssl-verify-server-cert)";
    QTest::newRow("checks without a CA") << QByteArray("[orvane]\nssl-verify-server-cert\n")
                                         << "Client option file FILE: ssl-verify-server-cert is on, but no ssl-ca or "
                                            "ssl-capath names the CA to check the server's certificate against";
    QTest::newRow("CA cannot be read") << QByteArray("[orvane]\nssl-ca=CONFIG/gone.pem\nssl-verify-server-cert\n")
                                       << "Client option file FILE: ssl-ca \"CONFIG/gone.pem\" cannot be read: File "
                                          "not found";
}

void TestConnectionSafety::refusedOptionFileTriesNothing()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, error);
    ScratchConfigHome config;
    QVERIFY(config.writeOptions(options.replace("CONFIG", QFile::encodeName(config.path()))));
    SilentListener listener;
    QVERIFY(listener.port() > 0);
    TmySQLClient client;
    client.Hostname = QStringLiteral("127.0.0.1:%1").arg(listener.port());
    client.ConnectTimeout = 1;
    QStringList errors;
    client.OnConnect = [](QObject*) { QFAIL("connected"); };
    client.OnConnectError = [&](QObject*, const QString& msg) { errors << msg; };
    client.Connect();
    QCOMPARE(errors, QStringList{QString(error)
                                     .replace(QLatin1String("FILE"), clientOptionFile())
                                     .replace(QLatin1String("CONFIG"), config.path())});
    QCOMPARE(listener.arrived(), 0);
    QVERIFY(!client.Connected());
}

// A port where nothing listens is told with the reason the system gave, as the user guide shows
// it: 111, connection refused.
void TestConnectionSafety::refusedPortIsTold()
{
    // Bound but not listening: the port stays this test's, and every connection to it is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), size), 0);
    QCOMPARE(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size), 0);
    ScratchConfigHome config; // no client option file
    TmySQLClient client;
    client.Hostname = QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port));
    QStringList errors;
    client.OnConnect = [](QObject*) { QFAIL("connected"); };
    client.OnConnectError = [&](QObject*, const QString& msg) { errors << msg; };
    client.Connect();
    QCOMPARE(errors, QStringList{QStringLiteral("Can't connect to server on '127.0.0.1' (111)")});
}

void TestConnectionSafety::silentServerGivesUpInTime_data()
{
    QTest::addColumn<bool>("ipv6");
    QTest::newRow("address:port") << false;
    QTest::newRow("[IPv6]:port") << true;
}

// The limit is lowered to a second through the connection's property, the one seam; the
// program's own is ten.
void TestConnectionSafety::silentServerGivesUpInTime()
{
    QFETCH(bool, ipv6);
    SilentListener listener(ipv6);
    if (listener.port() == 0)
        QSKIP("no loopback socket of this kind here");
    TmySQLClient client;
    QCOMPARE(client.ConnectTimeout, 10);
    QCOMPARE(client.ReadTimeout, 60);
    client.Hostname = (ipv6 ? QStringLiteral("[::1]:%1") : QStringLiteral("127.0.0.1:%1")).arg(listener.port());
    client.Port = 1;
    client.Username = QStringLiteral("orvane");
    client.ConnectTimeout = 1;
    QStringList errors;
    client.OnConnect = [](QObject*) { QFAIL("connected"); };
    client.OnConnectError = [&](QObject*, const QString& msg) { errors << msg; };
    client.Connect();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(!errors.first().isEmpty() && errors.first().size() <= 200, qPrintable(errors.first()));
    // It reached the socket named by the setting, not Port.
    QCOMPARE(listener.arrived(), 1);
    QVERIFY(!client.Connected());
}

// The limits hold for the whole connect and the whole statement, not for each read: a server that
// sends a byte every half second, well within any single read's limit, is given up when the
// limit of the whole has passed, and the statement is never sent again.
void TestConnectionSafety::drippingServerGivesUpInTime_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("error");
    QTest::newRow("greeting dripped") << "greeting" << 2
                                      << "Connecting to server on '127.0.0.1' timed out after 2 seconds";
    QTest::newRow("result dripped") << "result" << 3 << "Lost connection to server during query";
}

void TestConnectionSafety::drippingServerGivesUpInTime()
{
    QFETCH(QString, mode);
    QFETCH(int, limit);
    QFETCH(QString, error);
    ScratchConfigHome config; // no client option file
    FakeServerProcess server;
    const QString why = server.start(DrippingServer, {mode, QStringLiteral("0.5"), server.filePath(QString())});
    if (why.startsWith(QLatin1String("python3")))
        QSKIP(qPrintable(why));
    QVERIFY2(why.isEmpty(), qPrintable(why));

    TmySQLClient client;
    client.Hostname = QStringLiteral("127.0.0.1:%1").arg(server.port());
    client.Username = QStringLiteral("orvane");
    client.Database = QStringLiteral("gamedb");
    QStringList events;
    client.OnConnect = [&](QObject*) { events << QStringLiteral("connected"); };
    client.OnConnectError = [&](QObject*, const QString& msg) { events << QStringLiteral("connect error: ") + msg; };
    // A generous limit where the test does not drip, the small one where it does.
    client.ConnectTimeout = mode == QLatin1String("greeting") ? limit : 10;
    client.ReadTimeout = limit;
    const qint64 allowed = (limit + 1) * 1000 * TimeLimitScale;
    QElapsedTimer clock;
    clock.start();
    client.Connect();
    if (mode == QLatin1String("greeting")) {
        const qint64 took = clock.elapsed();
        QCOMPARE(events, QStringList{QStringLiteral("connect error: ") + error});
        QVERIFY2(took >= limit * 1000 - 100 && took <= allowed, qPrintable(QString::number(took)));
        QVERIFY(!client.Connected());
        return;
    }
    QCOMPARE(events, QStringList{QStringLiteral("connected")});

    TmySQLClientQuery* query = client.Query();
    query->Add(
        QStringLiteral("Select * From npc"), QStringLiteral("Search 1"), [&](QObject*) { events << "complete 1"; },
        [&](QObject*, const QString& msg) { events << QStringLiteral("error 1: ") + msg; });
    query->Add(
        QStringLiteral("Select 1"), QStringLiteral("Search 1"), [&](QObject*) { events << "complete 2"; },
        [&](QObject*, const QString& msg) { events << QStringLiteral("error 2: ") + msg; });
    clock.restart();
    client.Execute();
    const qint64 took = clock.elapsed();
    QCOMPARE(events, QStringList({QStringLiteral("connected"), QStringLiteral("error 1: ") + error,
                                  QStringLiteral("error 2: ") + error}));
    QVERIFY2(took >= limit * 1000 - 100 && took <= allowed, qPrintable(QString::number(took)));
    QVERIFY(!client.Connected());
    QVERIFY(client.Query() == nullptr);
    // The login, then the one COM_QUERY (3); never a second one.
    QTRY_COMPARE(readFile(server.filePath(QStringLiteral("commands"))).split('\n').mid(1).join(' '), QByteArray("3 "));
}

// With certificate checks asked for, a server without TLS is refused before the login: not even
// the user name reaches it in clear.
void TestConnectionSafety::checkedCertificateSendsNothingInClear()
{
    ScratchConfigHome config;
    const QString ca = config.filePath(QStringLiteral("ca.pem"));
    QVERIFY(writeFile(ca, "-----BEGIN CERTIFICATE-----\n"));
    QVERIFY(config.writeOptions("[orvane]\nssl-ca=" + QFile::encodeName(ca) + "\nssl-verify-server-cert\n"));
    FakeServerProcess server;
    const QString why = server.start(FakeServer, {server.filePath(QString())});
    if (why.startsWith(QLatin1String("python3")))
        QSKIP(qPrintable(why));
    QVERIFY2(why.isEmpty(), qPrintable(why));

    TmySQLClient client;
    client.Hostname = QStringLiteral("127.0.0.1:%1").arg(server.port());
    client.Username = QStringLiteral("orvane-user-in-clear");
    client.Password = QStringLiteral("Sw4mp-never-in-clear");
    client.ConnectTimeout = 5;
    QStringList errors;
    client.OnConnect = [](QObject*) { QFAIL("connected"); };
    client.OnConnectError = [&](QObject*, const QString& msg) { errors << msg; };
    client.Connect();
    QCOMPARE(errors, QStringList{QStringLiteral("TLS/SSL error: SSL is required, but the server does not support it")});
    QVERIFY(!client.Connected());
    // The fake keeps every byte it got, once the client has gone: none.
    const QString received = server.filePath(QStringLiteral("connection-1"));
    QTRY_VERIFY(QFileInfo::exists(received));
    QTest::qWait(200);
    QCOMPARE(readFile(received), QByteArray());
}

void TestConnectionSafety::clearTextLoginGetsNothing()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is needed for the fake server");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("fakeserver.py"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(FakeServer);
    }
    QProcess server; // killed when the test ends, whichever way
    server.start(python, {script, dir.path()});
    QVERIFY(server.waitForStarted());
    auto stopServer = qScopeGuard([&] {
        server.kill();
        server.waitForFinished();
    });
    QVERIFY(server.waitForReadyRead(10000));
    const int port = server.readLine().trimmed().toInt();
    QVERIFY(port > 0);
    const QByteArray password = "Sw4mp-clear-text-never";

    // The connection of the program: refused, with the library's text.
    TmySQLClient client;
    client.Hostname = QStringLiteral("127.0.0.1:%1").arg(port);
    client.Username = QStringLiteral("orvane");
    client.Password = QString::fromLatin1(password);
    client.ConnectTimeout = 5;
    QStringList errors;
    client.OnConnect = [](QObject*) { QFAIL("connected"); };
    client.OnConnectError = [&](QObject*, const QString& msg) { errors << msg; };
    client.Connect();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("restricted_auth")), qPrintable(errors.first()));

    // The same fake with the library's defaults: it does receive the password, so it is a
    // fair trap.
    MYSQL* plain = mysql_init(nullptr);
    const unsigned timeout = 5;
    mysql_optionsv(plain, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(plain, MYSQL_OPT_READ_TIMEOUT, &timeout);
    QVERIFY(!mysql_real_connect(plain, "127.0.0.1", "orvane", password.constData(), "", unsigned(port), nullptr, 9));
    mysql_close(plain);

    auto received = [&](int n) {
        QFile f(dir.filePath(QStringLiteral("connection-%1").arg(n)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    QTRY_VERIFY_WITH_TIMEOUT(received(2).contains(password), 10000);
    const QByteArray first = received(1);
    QVERIFY(first.contains("orvane")); // refused at the switch, after the first step of the login
    QVERIFY(!first.contains(password));
}

// Client options in a folder that others can write in, or that belongs to another user, could
// have been planted: they are not read and nothing is connected, since going on without them
// would drop the certificate checks the operator switched on.
void TestConnectionSafety::plantedClientOptionsAreNotRead_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<QString>("why"); // empty: read, and the server is tried
    QTest::newRow("writable by others") << 0777 << false << "can be written by other users";
    QTest::newRow("writable by the group") << 0770 << false << "can be written by other users";
    QTest::newRow("another user's") << 0755 << true << "belongs to another user";
    QTest::newRow("own and private") << 0700 << false << QString();
}

void TestConnectionSafety::plantedClientOptionsAreNotRead()
{
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    QFETCH(QString, why);
    if (otherOwner && ::geteuid() != 0)
        QSKIP("only root can give a folder to another user");
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfigHome); });
    const QString folder = config.filePath(QStringLiteral("orvane"));
    QVERIFY(QDir().mkdir(folder));
    QFile options(clientOptionFile());
    QVERIFY(options.open(QIODevice::WriteOnly));
    options.write("[orvane]\nssl-verify-server-cert=0\n");
    options.close();
    QVERIFY(plantMode(folder, mode));
    if (otherOwner)
        QVERIFY(plantOwner(folder, 65534));

    SilentListener listener;
    QVERIFY(listener.port() > 0);
    TmySQLClient client;
    client.Hostname = QStringLiteral("127.0.0.1:%1").arg(listener.port());
    client.ConnectTimeout = 1;
    QStringList errors;
    client.OnConnect = [](QObject*) { QFAIL("connected"); };
    client.OnConnectError = [&](QObject*, const QString& msg) { errors << msg; };
    client.Connect();
    QCOMPARE(errors.size(), 1);
    QVERIFY(!client.Connected());
    if (why.isEmpty()) {
        QCOMPARE(listener.arrived(), 1);
    } else {
        QCOMPARE(errors.first(),
                 QStringLiteral("%1 not read: the folder %2 %3 (chmod 700 %2)").arg(clientOptionFile(), folder, why));
        QCOMPARE(listener.arrived(), 0);
    }
}

QTEST_GUILESS_MAIN(TestConnectionSafety)
#include "tst_connectionsafety.moc"
