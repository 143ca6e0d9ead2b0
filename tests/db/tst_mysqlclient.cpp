/*
 * Runs the database client against a real server and checks which callbacks come, how often and in
 * what order. A test fills a TmySQLClient from a login, calls Connect, takes the query object from
 * Query(), queues statements with Add and runs them with Execute. The completion and error
 * routines have run by the time Execute returns, so tests collect results in local variables and
 * compare them straight afterwards. Query() is null while the connection is closed, so a query
 * pointer is fetched only after Connect. The reader login is shared by the tests; the lost
 * connection test also needs an admin login, for a scratch database and a second session that
 * looks at the server from outside.
 */
#include "testdb.h"

#include <QObject>
#include <QTest>

using namespace testdb;

// QTest runs the private slots as tests. A slot whose name ends in _data fills a table first, and
// the slot of the same name without the ending then runs once for each row of it.
class TestMySQLClient : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before the other slots, which is why the tests can dereference m_login
    // without checking it again.
    void initTestCase()
    {
        m_login = readerLogin();
        TESTDB_REQUIRE(m_login);
    }

    void connectFailureReportsOnce_data();
    void connectFailureReportsOnce();
    void closeInsideOnConnectThenReconnect();
    void connectOnOpenConnectionDoesNothing();
    void routinePerStatement_data();
    void routinePerStatement();
    void errorRoutineDoesNotStopExecute();
    void fieldValue_data();
    void fieldValue();
    void fieldTextsAreUtf8Bytes();
    void chainThreeLinksDeep();
    void slowRoutineIsNotTimed();
    void closeInsideCompletionDropsTheQueue();
    void lostConnection_data();
    void lostConnection();
    void idleLimitThenNextStatementWorks();
    void hostSettingWithPort_data();
    void hostSettingWithPort();
    void tlsWheneverOffered();
    void rowsAreToldWhileWaitingInTheEventLoop_data();
    void rowsAreToldWhileWaitingInTheEventLoop();

private:
    // Gives a test its own connected client, so nothing a test changes on it reaches the next one.
    // QFAIL in the callback marks the test as failed but returns from the lambda only; the client
    // is still handed back.
    std::unique_ptr<TmySQLClient> openClient()
    {
        auto client = std::make_unique<TmySQLClient>();
        applyLogin(*client, *m_login);
        client->OnConnectError = [](QObject*, const QString& msg) { QFAIL(qPrintable(msg)); };
        client->Connect();
        return client;
    }

    std::optional<Login> m_login;
};

void TestMySQLClient::connectFailureReportsOnce_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("expected");
    // A wrong password with a text that can be recognised, so the test can tell whether the error
    // message repeats it.
    const QString secret = QStringLiteral("Sw4mp-secret-never-shown");
    QTest::newRow("wrong password") << secret << QString() << QStringLiteral("Access denied");
    // The expected text is "denied", not "unknown": the server answers a login without rights on a
    // database by refusing access, whether or not the database exists.
    QTest::newRow("unknown database") << QString() << QStringLiteral("no_such_gamedb") << QStringLiteral("denied");
}

void TestMySQLClient::connectFailureReportsOnce()
{
    QFETCH(QString, password);
    QFETCH(QString, database);
    QFETCH(QString, expected);
    TmySQLClient client;
    // The working login goes in first and the row's value then replaces one field of it, so each
    // row has a single reason to fail.
    applyLogin(client, *m_login);
    if (!password.isEmpty())
        client.Password = password;
    if (!database.isEmpty())
        client.Database = database;
    QStringList errors;
    int connects = 0;
    client.OnConnect = [&](QObject*) { ++connects; };
    client.OnConnectError = [&](QObject* sender, const QString& msg) {
        QCOMPARE(sender, &client);
        errors.append(msg);
    };

    client.Connect();

    QCOMPARE(connects, 0);
    // Exactly one report: neither silence nor a second call for the same failure passes.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(expected), qPrintable(errors.first()));
    QVERIFY(errors.first().size() <= 200);
    // In the database row this checks the reader's real password. That password must not be empty,
    // since every string contains the empty string and the check would then fail.
    QVERIFY(!errors.first().contains(client.Password));
    QVERIFY(!client.Connected());
    QVERIFY(client.Query() == nullptr);
}

// Close is called from inside OnConnect, while Connect is still on the stack. Connect must come
// back with the client closed, and the same object must be able to connect again.
void TestMySQLClient::closeInsideOnConnectThenReconnect()
{
    TmySQLClient client;
    applyLogin(client, *m_login);
    int connects = 0;
    client.OnConnectError = [](QObject*, const QString& msg) { QFAIL(qPrintable(msg)); };
    client.OnConnect = [&](QObject*) {
        ++connects;
        QVERIFY(client.Query() != nullptr);
        client.Close();
    };

    client.Connect();
    QCOMPARE(connects, 1);
    QVERIFY(!client.Connected());
    QVERIFY(client.Query() == nullptr);

    // The new callback only counts. With the first one still in place, the second connection would
    // be closed at once as well.
    client.OnConnect = [&](QObject*) { ++connects; };
    client.Connect();
    QCOMPARE(connects, 2);
    QVERIFY(client.Connected());
    QVERIFY(client.Query() != nullptr);
}

void TestMySQLClient::connectOnOpenConnectionDoesNothing()
{
    auto client = openClient();
    QVERIFY(client->Connected());
    QString firstId;
    // The server gives each session its own CONNECTION_ID, so comparing it before and after shows
    // whether the session is still the same one.
    client->Query()->Add("SELECT CONNECTION_ID() AS cid", "Search 1",
                         [&](QObject*) { firstId = client->Query()->FieldValue(0, "cid"); }, {});
    client->Execute();
    QVERIFY(!firstId.isEmpty());

    int events = 0;
    client->OnConnect = [&](QObject*) { ++events; };
    client->OnConnectError = [&](QObject*, const QString&) { ++events; };
    // The password is spoiled on purpose: if Connect opened a new connection here, it would be
    // refused and OnConnectError would raise events to 1.
    client->Password = QStringLiteral("changed since");
    client->Connect();
    QCOMPARE(events, 0);

    QString secondId;
    client->Query()->Add("SELECT CONNECTION_ID() AS cid", "Search 1",
                         [&](QObject*) { secondId = client->Query()->FieldValue(0, "cid"); }, {});
    client->Execute();
    QCOMPARE(secondId, firstId);
}

void TestMySQLClient::routinePerStatement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("completes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("rows") << "Select * From npc where id=70001" << true << 1 << QString();
    // A result without rows is a success: the completion routine runs and sees RowCount 0.
    QTest::newRow("no rows") << "Select * From npc where id=-1" << true << 0 << QString();
    QTest::newRow("missing table") << "Select * From no_such_table" << false << 0 << "doesn't exist";
    QTest::newRow("syntax") << "Selct * From npc" << false << 0 << "SQL syntax";
    // DO 1 runs without an error on the server but returns no result set, and the client reports
    // that through the error routine.
    QTest::newRow("no result set") << "DO 1" << false << 0 << "no result set";
}

void TestMySQLClient::routinePerStatement()
{
    QFETCH(QString, sql);
    QFETCH(bool, completes);
    QFETCH(int, rows);
    QFETCH(QString, errorPart);
    auto client = openClient();
    TmySQLClientQuery* query = client->Query();
    // A result from before must not survive a failing statement.
    query->Add("Select * From npc", "Search 1", {}, {});
    client->Execute();
    QVERIFY(query->RowCount() > 0);

    int completions = 0;
    QStringList errors;
    // Starts at -1 so that a completion that saw 0 rows differs from one that never ran.
    int rowsSeen = -1;
    query->Add(
        sql, "Search 1",
        [&](QObject*) {
            ++completions;
            rowsSeen = query->RowCount();
        },
        [&](QObject*, const QString& msg) { errors.append(msg); });
    client->Execute();

    // Exactly one of the two routines runs for a statement, and it runs once.
    QCOMPARE(completions, completes ? 1 : 0);
    QCOMPARE(errors.size(), completes ? 0 : 1);
    if (completes)
        QCOMPARE(rowsSeen, rows);
    else
        QVERIFY2(errors.first().contains(errorPart), qPrintable(errors.first()));
    // Checked for failing statements too, whose rows column is 0: the rows of the first query must
    // be gone even though no new result replaced them.
    QCOMPARE(query->RowCount(), rows);
}

// An SQL error leaves the connection open, so the statement queued behind it still runs. In
// lostConnection the connection itself is gone, and there both statements fail.
void TestMySQLClient::errorRoutineDoesNotStopExecute()
{
    auto client = openClient();
    QStringList order;
    client->Query()->Add(
        "Select * From no_such_table", "Search 1", [&](QObject*) { order << "complete 1"; },
        [&](QObject*, const QString&) { order << "error 1"; });
    client->Query()->Add(
        "Select 1 AS one", "Search 1", [&](QObject*) { order << "complete 2"; },
        [&](QObject*, const QString&) { order << "error 2"; });
    client->Execute();
    QCOMPARE(order, QStringList({"error 1", "complete 2"}));
}

void TestMySQLClient::fieldValue_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as spelled") << 0 << "name"
                                << "Toad";
    QTest::newRow("capitals") << 0 << "NAME"
                              << "Toad";
    // The result has both a name and a NAME column. Lookup ignores case and takes the first match,
    // so this gives "Toad" and never "later".
    QTest::newRow("first of two equal names") << 0 << "Name"
                                              << "Toad";
    QTest::newRow("second row") << 1 << "id"
                                << "2";
    QTest::newRow("missing field") << 0 << "item_id"
                                   << "";
    // SQL NULL, a missing field and a row out of range all read as empty text, so a caller can't
    // tell them apart by the value.
    QTest::newRow("NULL") << 0 << "location"
                          << "";
    // The result has two rows, numbered 0 and 1, so row 2 is the first one past the end.
    QTest::newRow("row = RowCount") << 2 << "name"
                                    << "";
    QTest::newRow("negative row") << -1 << "name"
                                  << "";
    QTest::newRow("empty text") << 1 << "name"
                                << "";
}

void TestMySQLClient::fieldValue()
{
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    auto client = openClient();
    TmySQLClientQuery* query = client->Query();
    // Reading before any statement has run is allowed and gives empty text.
    QCOMPARE(query->FieldValue(0, "name"), QString()); // no result yet
    query->Add("SELECT 'Toad' AS name, NULL AS location, 1 AS id, 'later' AS NAME "
               "UNION ALL SELECT '', 'x', 2, 'later'",
               "Search 1", {}, {});
    client->Execute();
    QCOMPARE(query->RowCount(), 2);
    QCOMPARE(query->FieldValue(row, field), expected);
    // FieldBytes must agree with FieldValue in every row of the table, the empty cases included.
    QCOMPARE(query->FieldBytes(row, field), expected.toUtf8());
}

void TestMySQLClient::fieldTextsAreUtf8Bytes()
{
    auto client = openClient();
    TmySQLClientQuery* query = client->Query();
    // Binary: the server sends these bytes whatever the connection's character set.
    query->Add("SELECT CAST(x'4DC3B6726B20546F6164' AS BINARY) AS name", "Search 1", {}, {});
    client->Execute();
    // Ten bytes here become nine characters below, as C3 B6 is one letter in UTF-8. A hex escape
    // in a C++ literal runs on as long as hex digits follow; the r after B6 ends it, where a
    // letter from a to f would have become part of it.
    QCOMPARE(query->FieldBytes(0, "name"), QByteArray("M\xC3\xB6rk Toad"));
    QCOMPARE(query->FieldValue(0, "name"), QString::fromUtf8("M\xC3\xB6rk Toad"));
}

void TestMySQLClient::chainThreeLinksDeep()
{
    auto client = openClient();
    TmySQLClientQuery* query = client->Query();
    QStringList seen;
    // Each link reads its own rows, then runs the next link inside its routine and reads
    // again afterwards: the inner links have released its result by then.
    std::function<void(int)> link = [&](int n) {
        query->Clear();
        query->Add(
            QStringLiteral("SELECT %1 AS link, REPEAT('x', 1000) AS pad FROM npc").arg(n), "Search 1",
            [&, n](QObject*) {
                seen << QStringLiteral("link %1 read %2 rows=%3")
                            .arg(n)
                            .arg(query->FieldValue(query->RowCount() - 1, "link"))
                            .arg(query->RowCount() > 0);
                if (n < 3)
                    link(n + 1);
                // Runs while the calls unwind, so the order is 3, 2, 1. The query keeps only the
                // latest result, so link 1, which read 1 on the way in, reads 3 here.
                seen << QStringLiteral("link %1 done, now %2").arg(n).arg(query->FieldValue(0, "LINK"));
            },
            [&](QObject*, const QString& msg) { QFAIL(qPrintable(msg)); });
        client->Execute();
    };
    link(1);
    QCOMPARE(seen, QStringList({"link 1 read 1 rows=1", "link 2 read 2 rows=1", "link 3 read 3 rows=1",
                                "link 3 done, now 3", "link 2 done, now 3", "link 1 done, now 3"}));
}

// The limits time the server, not the routines: a routine that takes longer than them (a message
// the user reads) leaves its connection working, for the statement it runs and for later ones.
void TestMySQLClient::slowRoutineIsNotTimed()
{
    auto client = openClient();
    // The limits are in seconds. The routine below sleeps 1.5 seconds, longer than either of them,
    // so a limit that kept running during the routine would turn up as a "failed" entry in seen.
    client->ReadTimeout = 1;
    client->WriteTimeout = 1;
    QStringList seen;
    client->Query()->Add(
        QStringLiteral("SELECT 1 AS n"), "Search 1",
        [&](QObject*) {
            QTest::qSleep(1500);
            client->Query()->Add(
                QStringLiteral("SELECT 2 AS n"), "Search 1",
                [&](QObject*) { seen << QStringLiteral("inner %1").arg(client->Query()->FieldValue(0, "n")); },
                [&](QObject*, const QString& msg) { seen << QStringLiteral("inner failed: ") + msg; });
            client->Execute();
            seen << QStringLiteral("outer done");
        },
        [&](QObject*, const QString& msg) { seen << QStringLiteral("outer failed: ") + msg; });
    client->Execute();
    QCOMPARE(seen, QStringList({"inner 2", "outer done"}));
    QVERIFY(client->Connected());
}

// The first routine closes the connection while Execute still has a statement queued. After the
// routine returns, Execute must see this and not run the second completion.
void TestMySQLClient::closeInsideCompletionDropsTheQueue()
{
    auto client = openClient();
    QStringList order;
    client->Query()->Add("Select 1 AS one", "Search 1",
                         [&](QObject*) {
                             order << "first";
                             client->Close();
                         },
                         {});
    client->Query()->Add("Select 2 AS two", "Search 1", [&](QObject*) { order << "second"; }, {});
    client->Execute();
    QCOMPARE(order, QStringList({"first"}));
    QVERIFY(client->Query() == nullptr);
}

namespace {

// A second session with the admin login for what the program's own connection cannot do.
class AdminSession {
public:
    explicit AdminSession(const Login& admin)
    {
        m_mysql = mysql_init(nullptr);
        // No database is selected, so statements sent through this session must name theirs in
        // full, as the count on visits does.
        if (!mysql_real_connect(m_mysql, admin.host.toUtf8().constData(), admin.user.toUtf8().constData(),
                                admin.password.toUtf8().constData(), nullptr, unsigned(admin.port), nullptr, 0))
            error = QString::fromUtf8(mysql_error(m_mysql));
    }
    // Frees the handle from mysql_init, also when connecting failed. Copying is deleted because
    // two objects would close the same handle.
    ~AdminSession() { mysql_close(m_mysql); }
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    // The first field of the first row, or the error text prefixed by "error: ".
    QString value(const QString& sql)
    {
        if (mysql_query(m_mysql, sql.toUtf8().constData()) != 0)
            return QStringLiteral("error: ") + QString::fromUtf8(mysql_error(m_mysql));
        // Null for a statement that returns no rows, such as KILL. The text then stays empty,
        // which is why the KILL calls are compared with an empty QString.
        MYSQL_RES* res = mysql_store_result(m_mysql);
        QString out;
        if (res) {
            // The row is null when the result is empty, and row[0] is null when the field is SQL
            // NULL; both give empty text.
            if (MYSQL_ROW row = mysql_fetch_row(res); row && row[0])
                out = QString::fromUtf8(row[0]);
            mysql_free_result(res);
        }
        return out;
    }

    QString error;

private:
    MYSQL* m_mysql = nullptr;
};

// The client must be connected, since Query() is null otherwise. Execute also runs whatever is
// already queued, and the id stays empty if the statement fails.
QString connectionId(TmySQLClient& client)
{
    QString id;
    client.Query()->Add("SELECT CONNECTION_ID() AS cid", "Search 1",
                        [&](QObject*) { id = client.Query()->FieldValue(0, "cid"); }, {});
    client.Execute();
    return id;
}

} // namespace

// A statement that loses the connection fails once and is never sent again; the requests
// queued behind it are told the same; the connection counts as closed and Connect opens it anew.
void TestMySQLClient::lostConnection_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    // The library's texts differ with TLS ("TLS/SSL error: …"); any is passed on as it is.
    QTest::newRow("killed by the server") << "kill"
                                          << "";
    QTest::newRow("read time limit") << "timeout"
                                     << "";
}

void TestMySQLClient::lostConnection()
{
    QFETCH(QString, how);
    QFETCH(QString, expected);
    const auto adminLoginData = adminLogin();
    TESTDB_REQUIRE(adminLoginData);
    ScratchDatabase scratch(*adminLoginData);
    scratch.execIn("CREATE TABLE $db.visits (n INT)");
    QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
    AdminSession admin(*adminLoginData);
    QVERIFY2(admin.error.isEmpty(), qPrintable(admin.error));

    TmySQLClient client;
    applyLogin(client, scratch.login());
    int connects = 0;
    client.OnConnect = [&](QObject*) { ++connects; };
    client.OnConnectError = [](QObject*, const QString& msg) { QFAIL(qPrintable(msg)); };
    client.Connect();
    QCOMPARE(connects, 1);
    const QString id = connectionId(client);
    QVERIFY(!id.isEmpty());

    // The statement that meets the loss leaves a row when it runs, so a repeat would show.
    QString statement = QStringLiteral("INSERT INTO %1.visits VALUES (1) RETURNING n").arg(scratch.name());
    // The session that will meet the loss. The timeout case connects again below and so gets a new
    // id.
    QString sessionId = id;
    if (how == QLatin1String("kill")) {
        QCOMPARE(admin.value(QStringLiteral("KILL CONNECTION ") + id), QString());
    } else {
        // Closed and opened again so that the connection is made with the short limit already set.
        client.Close();
        client.ReadTimeout = 1; // the seam: a one-second limit instead of a minute
        client.Connect();
        sessionId = connectionId(client);
        // Sleeps 30 seconds against a limit of one, so the client gives up long before the server
        // has an answer.
        statement = QStringLiteral("INSERT INTO %1.visits SELECT SLEEP(30) RETURNING n").arg(scratch.name());
    }
    // 1 in the kill case and 2 in the timeout case, which has already connected twice.
    const int connectsBefore = connects;
    QStringList order;
    // Fetched after the reconnect above, since closing takes the query object away.
    TmySQLClientQuery* query = client.Query();
    query->Add(
        statement, "Search 1", [&](QObject*) { order << "complete 1"; },
        [&](QObject*, const QString& msg) { order << "error 1: " + msg; });
    query->Add(
        "SELECT 1 AS one", "Search 1", [&](QObject*) { order << "complete 2"; },
        [&](QObject*, const QString& msg) { order << "error 2: " + msg; });
    client.Execute();

    QCOMPARE(order.size(), 2);
    QVERIFY2(order[0].startsWith("error 1: ") && order[0].contains(expected), qPrintable(order[0]));
    // "error 1: " is nine characters long, so mid(9) leaves the bare message, and the second
    // statement must report exactly the same one.
    QCOMPARE(order[1], QStringLiteral("error 2: ") + order[0].mid(9));
    QVERIFY(!client.Connected());
    QVERIFY(client.Query() == nullptr);

    // Back to a normal limit before connecting, or the new connection would also give up after a
    // second.
    client.ReadTimeout = 60;
    client.Connect();
    QCOMPARE(connects, connectsBefore + 1);
    QVERIFY(client.Connected());
    const QString secondId = connectionId(client);
    QVERIFY(!secondId.isEmpty() && secondId != sessionId);
    // Sent once: the slow statement still runs on the server exactly once, and is stopped here.
    if (how == QLatin1String("timeout")) {
        // The pattern is put together by CONCAT so that this query doesn't find itself: its own
        // text holds SLEEP(', '30) and not SLEEP(30). A count of 2 would mean the insert was sent
        // again.
        QCOMPARE(admin.value("SELECT COUNT(*) FROM information_schema.processlist "
                             "WHERE info LIKE CONCAT('%SLEEP(', '30)%')"),
                 QStringLiteral("1"));
        // Stopped before the rows are counted, so the insert can't finish later and add its row.
        QCOMPARE(admin.value(QStringLiteral("KILL QUERY ") + sessionId), QString());
    }
    // No row in either case: the killed session never ran its insert, and the slow one was stopped
    // while it slept.
    QCOMPARE(admin.value(QStringLiteral("SELECT COUNT(*) FROM %1.visits").arg(scratch.name())), QStringLiteral("0"));
}

// A connection the server closed after its idle limit is seen before anything is sent: the
// next Connect opens it anew without a message, and the statement after it works.
void TestMySQLClient::idleLimitThenNextStatementWorks()
{
    TmySQLClient client;
    applyLogin(client, *m_login);
    int connects = 0;
    client.OnConnect = [&](QObject*) { ++connects; };
    client.OnConnectError = [](QObject*, const QString& msg) { QFAIL(qPrintable(msg)); };
    client.Connect();
    const QString id = connectionId(client);
    // SET returns no result set, which counts as an error, as for DO 1 above. The error routine is
    // left empty on purpose, and the check below shows that the connection stays open.
    client.Query()->Add("SET SESSION wait_timeout = 1", "Search 1", {}, {});
    client.Execute();
    QVERIFY(client.Connected());

    // The server closes it after a second of silence; waited for, not slept.
    QTRY_VERIFY_WITH_TIMEOUT(!client.Connected(), 20000);
    client.Connect();
    QCOMPARE(connects, 2);
    const QString secondId = connectionId(client);
    // A different id proves that a new session was opened and the old one not merely taken for
    // open.
    QVERIFY(!secondId.isEmpty() && secondId != id);
}

void TestMySQLClient::hostSettingWithPort_data()
{
    QTest::addColumn<QString>("host");
    // Port is wrong on purpose: only the port in the setting can reach the server.
    QTest::newRow("address:port") << QStringLiteral("$host:$port");
    // "localhost" alone means the local socket; with a port it means TCP.
    QTest::newRow("localhost:port") << QStringLiteral("localhost:$port");
}

void TestMySQLClient::hostSettingWithPort()
{
    QFETCH(QString, host);
    TmySQLClient client;
    applyLogin(client, *m_login);
    // With host dbhost and port 3307 the first row gives "dbhost:3307" and the second
    // "localhost:3307".
    client.Hostname = QString(host).replace("$host", m_login->host).replace("$port", QString::number(m_login->port));
    client.Port = 1;
    client.OnConnectError = [](QObject*, const QString& msg) { QFAIL(qPrintable(msg)); };
    client.Connect();
    QVERIFY(client.Connected());
    QVERIFY(!connectionId(client).isEmpty());
}

// TLS is used whenever the server offers it, and a server without it still serves.
void TestMySQLClient::tlsWheneverOffered()
{
    auto client = openClient();
    // Nothing the TLS layer leaves unread may pass for the server closing the connection.
    QVERIFY(client->Connected());
    QString haveSsl;
    QString cipher;
    // Both statements go out in one Execute. Each routine copies its value at once, because the
    // next result replaces the one it reads.
    client->Query()->Add("SHOW GLOBAL VARIABLES LIKE 'have_ssl'", "Search 1",
                         [&](QObject*) { haveSsl = client->Query()->FieldValue(0, "Value"); }, {});
    client->Query()->Add("SHOW SESSION STATUS LIKE 'Ssl_cipher'", "Search 1",
                         [&](QObject*) { cipher = client->Query()->FieldValue(0, "Value"); }, {});
    client->Execute();
    // Without this an unanswered first query would pass the comparison below, as an empty cipher
    // and an empty haveSsl agree with each other.
    QVERIFY(!haveSsl.isEmpty());
    // Holds in both directions: a cipher is in use exactly when the server says YES, so a plain
    // connection to a server with TLS fails the test.
    QCOMPARE(!cipher.isEmpty(), haveSsl == QLatin1String("YES"));
    QVERIFY(client->Connected());
}

// A window that waits in its event loop hears how many rows have come, every RowsTold rows; one
// that blocks hears nothing. The rows are the same either way.
void TestMySQLClient::rowsAreToldWhileWaitingInTheEventLoop_data()
{
    QTest::addColumn<bool>("eventLoop");
    QTest::addColumn<QList<qint64>>("told");
    // The signal carries the running total. Of 2,500 rows it tells 1000 and 2000; the last 500
    // don't fill a step and are not told.
    QTest::newRow("waiting in the event loop") << true << QList<qint64>{1000, 2000};
    QTest::newRow("blocking") << false << QList<qint64>{};
}

void TestMySQLClient::rowsAreToldWhileWaitingInTheEventLoop()
{
    QFETCH(bool, eventLoop);
    QFETCH(QList<qint64>, told);
    TESTDB_REQUIRE(m_login);
    auto client = std::make_unique<TmySQLClient>();
    applyLogin(*client, *m_login);
    // Set before Connect, so that connecting and the statement both run in the chosen way.
    client->WaitInEventLoop = eventLoop;
    client->Connect();
    QVERIFY(client->Connected());
    QList<qint64> heard;
    // Connected before Execute, because the signals come while Execute is still waiting; the list
    // is complete when it returns.
    connect(client.get(), &TmySQLClient::rowsReceived, this, [&heard](qint64 rows) { heard.append(rows); });
    int rows = -1;
    QString error;
    // The server's sequence engine: 2,500 rows without a table of the game database.
    client->Query()->Add(
        QStringLiteral("select seq from seq_1_to_2500"), QStringLiteral("rows"),
        [&](QObject*) { rows = client->Query()->RowCount(); }, [&](QObject*, const QString& msg) { error = msg; });
    client->Execute();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Checked in both modes: waiting in the event loop must not lose or repeat rows.
    QCOMPARE(rows, 2500);
    QCOMPARE(heard, told);
}

QTEST_GUILESS_MAIN(TestMySQLClient)
#include "tst_mysqlclient.moc"
