// What the connection does against a fake server that means harm once the connection is up: one
// that stalls or trickles inside TLS, where the client library waits on the socket itself; one
// that answers the login with garbage over TLS; and one whose result never ends, in rows or in
// bytes.

#include "db/gamenames.h"
#include "db/mysqlclient.h"
#include "fakeserver.h"
#include "timelimit.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QTest>

namespace {

// MODE STEP CERT KEY. TLS modes (the greeting offers TLS): "login" completes TLS and never
// answers the login; "flight" sends its first TLS flight and stops; "trickle" sends its handshake
// a byte every STEP seconds; "statement" accepts the login and never answers a statement;
// "garbage" answers the login with bytes that are no MariaDB packet. Modes without TLS accept the
// login and answer each statement with a result of one text column: "rows" of COUNT short rows,
// "bytes" of COUNT rows of 60,000 bytes ("tls-bytes" the same over TLS), "bigrow" of one row of
// COUNT bytes; "drop" closes the connection after three rows of the first.
const char* const HostileServer = R"PY(
import socket, ssl, struct, sys, time
mode, step, cert, key, count = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.bind(("127.0.0.1", 0))
srv.listen(4)
print(srv.getsockname()[1], flush=True)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
tls_modes = ("login", "flight", "trickle", "statement", "garbage", "tls-bytes")

def packet(seq, body):
    out = b""
    while True:  # a payload of 16 MB or more goes in pieces
        piece, body = body[:0xFFFFFF], body[0xFFFFFF:]
        out += struct.pack("<I", len(piece))[:3] + bytes([seq % 256]) + piece
        seq += 1
        if len(piece) < 0xFFFFFF:
            return out

def text(b):
    n = len(b)
    if n < 251:
        return bytes([n]) + b
    if n < 65536:
        return b"\xfc" + struct.pack("<H", n) + b
    return b"\xfd" + struct.pack("<I", n)[:3] + b

# CONNECT_WITH_DB, PROTOCOL_41, SECURE_CONNECTION, PLUGIN_AUTH (and SSL), as a MariaDB server.
caps = 0x8 | 0x200 | 0x8000 | 0x80000 | (0x800 if mode in tls_modes else 0)
greeting = mariadb_greeting(caps)
ok = b"\0\0\0\2\0\0\0"
eof = b"\xfe\0\0\2\0"
column = (text(b"def") + text(b"") + text(b"") + text(b"") + text(b"name") + text(b"") + bytes([0x0c])
          + struct.pack("<H", 33) + struct.pack("<I", 80) + bytes([0xfd]) + struct.pack("<H", 0) + b"\0\0\0")

class Plain:
    def __init__(self, conn):
        self.conn = conn
    def recv(self):
        return self.conn.recv(65536)
    def send(self, data):
        self.conn.sendall(data)

class Tls:
    def __init__(self, conn, first):
        self.conn, self.inc, self.out = conn, ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = ctx.wrap_bio(self.inc, self.out, server_side=True)
        self.inc.write(first)
        while True:
            try:
                self.tls.do_handshake()
                done = True
            except ssl.SSLWantReadError:
                done = False
            flight = self.out.read()
            if mode == "flight":
                conn.sendall(flight)
                time.sleep(600)
            if mode == "trickle":
                for i in range(len(flight)):
                    conn.sendall(flight[i:i + 1])
                    time.sleep(step)
            else:
                conn.sendall(flight)
            if done:
                return
            data = conn.recv(65536)
            if not data:
                raise OSError("closed")
            self.inc.write(data)
    def recv(self):
        while True:
            try:
                return self.tls.read(65536)
            except ssl.SSLWantReadError:
                data = self.conn.recv(65536)
                if not data:
                    return b""
                self.inc.write(data)
    def send(self, data):
        self.tls.write(data)
        self.conn.sendall(self.out.read())

def read_packet(link, pending):
    while len(pending) < 4 or len(pending) < 4 + (pending[0] | pending[1] << 8 | pending[2] << 16):
        chunk = link.recv()
        if not chunk:
            return None, b""
        pending += chunk
    size = 4 + (pending[0] | pending[1] << 8 | pending[2] << 16)
    return pending[:size], pending[size:]

def result(link):
    link.send(packet(1, b"\x01") + packet(2, column) + packet(3, eof))
    if mode == "drop":
        link.send(b"".join(packet(4 + k, text(b"Marsh_Toad")) for k in range(3)))
        raise OSError("dropped")
    if mode == "bigrow":
        rows, block, repeat = [text(b"x" * count)], b"", 0
    else:
        row = text(b"Marsh_Toad ( 70001 )" if mode == "rows" else b"x" * 60000)  # bytes, tls-bytes
        # 256 packets take the sequence numbers round once: the block is sent again as it is.
        block = b"".join(packet(4 + k, row) for k in range(256))
        rows, repeat = [row] * (count % 256), count // 256
    for _ in range(repeat):
        link.send(block)
    seq = 4 + repeat * 256
    for r in rows:
        link.send(packet(seq, r))
        seq += 1
    link.send(packet(seq, eof))

def serve(conn):
    conn.sendall(greeting)
    first = conn.recv(65536)
    link = Plain(conn)
    if mode in tls_modes:
        size = 4 + (first[0] | first[1] << 8 | first[2] << 16)
        link = Tls(conn, first[size:])
        login, pending = read_packet(link, b"")
    else:
        login, pending = first, b""
    if login is None or mode == "login":
        time.sleep(600)
    if mode == "garbage":
        link.send(b"\x05\x00\x00\x02garbage that is no MariaDB packet")
        time.sleep(600)
    link.send(packet(login[3] + 1, ok))
    while True:
        got, pending = read_packet(link, pending)
        if not got or got[4:5] != b"\x03":
            return
        if mode == "statement":
            time.sleep(600)
        result(link)

while True:
    conn, _ = srv.accept()
    try:
        serve(conn)
    except (OSError, ssl.SSLError):
        pass
    conn.close()
)PY";

} // namespace

class TestHostileServer : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_certs;
    QString m_cert;
    QString m_key;

    // Empty when started, else why not (a missing python3 skips).
    QString startServer(FakeServerProcess& server, const QString& mode, double step, qint64 count = 0)
    {
        return server.start(HostileServer, {mode, QString::number(step), m_cert, m_key, QString::number(count)});
    }

private slots:
    void initTestCase();
    void stallInsideTlsGivesUpInTime_data();
    void stallInsideTlsGivesUpInTime();
    void endlessResultIsStopped_data();
    void endlessResultIsStopped();
    void idsLostMidRowsAreUnread();
    void rowsWithoutTheIdAreUnread();
};

void TestHostileServer::initTestCase()
{
    QVERIFY(m_certs.isValid());
    m_cert = m_certs.filePath(QStringLiteral("cert.pem"));
    m_key = m_certs.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                              "/CN=localhost", "-keyout", m_key, "-out", m_cert});
    QVERIFY(openssl.waitForFinished(60000));
    QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());
}

// Once TLS is up the library reads the socket itself, where no wait of ours comes between; the
// limits of the whole connect and the whole statement hold all the same. Garbage over TLS is told
// as what it is: the library's own text, "Can't connect to server (0).", says nothing.
void TestHostileServer::stallInsideTlsGivesUpInTime_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("error"); // empty: connects, and the statement fails when its time is up
    QTest::addColumn<bool>("timed");    // the error comes when the limit has passed
    const QString timedOut = QStringLiteral("Connecting to server on '127.0.0.1' timed out after 2 seconds");
    QTest::newRow("TLS up, the login never answered") << "login" << timedOut << true;
    QTest::newRow("first TLS flight, then nothing") << "flight" << timedOut << true;
    QTest::newRow("handshake a byte at a time") << "trickle" << timedOut << true;
    QTest::newRow("statement never answered") << "statement" << QString() << true;
    QTest::newRow("garbage for the login's answer")
        << "garbage"
        << "The server on '127.0.0.1' answered the login with something that is not a MariaDB or MySQL answer" << false;
}

void TestHostileServer::stallInsideTlsGivesUpInTime()
{
    QFETCH(QString, mode);
    QFETCH(QString, error);
    QFETCH(bool, timed);
    ScratchConfigHome config; // no client option file
    FakeServerProcess server;
    const QString why = startServer(server, mode, 0.2);
    if (why.startsWith(QLatin1String("python3")))
        QSKIP(qPrintable(why));
    QVERIFY2(why.isEmpty(), qPrintable(why));

    const int limit = 2;
    FakeServerClient fake(server.port(), error.isEmpty() ? 10 : limit);
    fake.client.ReadTimeout = limit;
    const qint64 allowed = (limit + 1) * 1000 * TimeLimitScale;
    QElapsedTimer clock;
    clock.start();
    fake.client.Connect();
    QStringList expected{QStringLiteral("connect error: ") + error};
    if (error.isEmpty()) {
        QCOMPARE(fake.events, QStringList{QStringLiteral("connected")});
        fake.add(QStringLiteral("1"));
        clock.restart();
        fake.client.Execute();
        expected =
            QStringList{QStringLiteral("connected"), QStringLiteral("error 1: Lost connection to server during query")};
    }
    const qint64 took = clock.elapsed();
    QCOMPARE(fake.events, expected);
    if (timed)
        QVERIFY2(took >= limit * 1000 - 100 && took <= allowed, qPrintable(QString::number(took)));
    QVERIFY(!fake.client.Connected());
}

// What a statement may bring is bounded well above any game database, at the program's own
// limits: past them the statement fails with its own text, at once, and the connection closes
// (the rest of the answer is never read), so the statement queued behind it fails as well.
void TestHostileServer::endlessResultIsStopped_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("error");
    QTest::newRow("a row past a million") << "rows" << qint64(1000001)
                                          << "The server sent more than 1000000 rows for one statement, far more "
                                             "than a game database holds; Orvane stopped reading";
    QTest::newRow("bytes past 256 MB") << "bytes" << qint64(4500)
                                       << "The server sent more than 256 MB for one statement, far more than a "
                                          "game database holds; Orvane stopped reading";
    QTest::newRow("bytes past 256 MB over TLS") << "tls-bytes" << qint64(4500)
                                                << "The server sent more than 256 MB for one statement, far more "
                                                   "than a game database holds; Orvane stopped reading";
    // The client library takes no packet past 16 MB, and tells it as a lost connection.
    QTest::newRow("one row past 16 MB") << "bigrow" << qint64(17 * 1024 * 1024)
                                        << "Lost connection to server during query";
}

void TestHostileServer::endlessResultIsStopped()
{
    QFETCH(QString, mode);
    QFETCH(qint64, count);
    QFETCH(QString, error);
    ScratchConfigHome config;
    FakeServerProcess server;
    const QString why = startServer(server, mode, 0, count);
    if (why.startsWith(QLatin1String("python3")))
        QSKIP(qPrintable(why));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    FakeServerClient fake(server.port(), 10);
    QCOMPARE(fake.client.MaxResultRows, 1000000);
    QCOMPARE(fake.client.MaxResultBytes, qint64(256) * 1024 * 1024);
    fake.client.ReadTimeout = 50;
    fake.client.Connect();
    QCOMPARE(fake.events, QStringList{QStringLiteral("connected")});
    fake.add(QStringLiteral("1"));
    fake.add(QStringLiteral("2"));
    fake.client.Execute();
    QCOMPARE(fake.events, QStringList({QStringLiteral("connected"), QStringLiteral("error 1: ") + error,
                                       QStringLiteral("error 2: ") + error}));
    QVERIFY(!fake.client.Connected());
    QVERIFY(fake.client.Query() == nullptr);
}

// A connection lost in the middle of the first statement's rows leaves every lookup unread, each
// with the text that lost it, not empty as if the game database held nothing.
void TestHostileServer::idsLostMidRowsAreUnread()
{
    ScratchConfigHome config;
    FakeServerProcess server;
    const QString why = startServer(server, QStringLiteral("drop"), 0);
    if (why.startsWith(QLatin1String("python3")))
        QSKIP(qPrintable(why));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    FakeServerClient fake(server.port(), 10);
    fake.client.Connect();
    QVERIFY(fake.client.Connected());
    const GameNames names(fake.client);
    const QString lost = QStringLiteral("Lost connection to server during query");
    for (int i = 0; i < LookupCount; ++i) {
        QVERIFY(!names.isRead(Lookup(i)));
        QCOMPARE(names.whyNotRead(Lookup(i)), lost);
    }
    QCOMPARE(names.errors(), QStringList{QStringLiteral("Query Failure : ") + lost});
}

// Rows without the id field (the fake's rows have a name alone) would make every id read as "",
// and so every id of the quest missing: such a lookup is unread, and says what its rows lack.
void TestHostileServer::rowsWithoutTheIdAreUnread()
{
    ScratchConfigHome config;
    FakeServerProcess server;
    const QString why = startServer(server, QStringLiteral("rows"), 0, 3);
    if (why.startsWith(QLatin1String("python3")))
        QSKIP(qPrintable(why));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    FakeServerClient fake(server.port(), 10);
    fake.client.Connect();
    QVERIFY(fake.client.Connected());
    GameNames::IdsByLookup ids;
    ids[std::size_t(Lookup::Monster)] = {70001};
    ids[std::size_t(Lookup::RewardWeapon)] = {9200};
    const GameNames names(fake.client, ids);
    QVERIFY(!names.isRead(Lookup::Monster));
    QCOMPARE(names.whyNotRead(Lookup::Monster), QStringLiteral("the rows of table npc have no id field"));
    QVERIFY(!names.isRead(Lookup::RewardWeapon));
    QCOMPARE(names.whyNotRead(Lookup::RewardWeapon), QStringLiteral("the rows of table weapon have no item_id field"));
    QVERIFY(!names.holds(Lookup::Monster, QString()));
}

QTEST_GUILESS_MAIN(TestHostileServer)
#include "tst_hostileserver.moc"
