#include "testdb.h"

#include <QObject>
#include <QTest>

using namespace testdb;

class TestMySQLClient : public QObject {
    Q_OBJECT

private slots:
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
    void closeInsideCompletionDropsTheQueue();

private:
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
    const QString secret = QStringLiteral("Sw4mp-secret-never-shown");
    QTest::newRow("wrong password") << secret << QString() << QStringLiteral("Access denied");
    QTest::newRow("unknown database") << QString() << QStringLiteral("no_such_gamedb") << QStringLiteral("denied");
}

void TestMySQLClient::connectFailureReportsOnce()
{
    QFETCH(QString, password);
    QFETCH(QString, database);
    QFETCH(QString, expected);
    TmySQLClient client;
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
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(expected), qPrintable(errors.first()));
    QVERIFY(errors.first().size() <= 200);
    QVERIFY(!errors.first().contains(client.Password));
    QVERIFY(!client.Connected());
    QVERIFY(client.Query() == nullptr);
}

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
    client->Query()->Add("SELECT CONNECTION_ID() AS cid", "Search 1",
                         [&](QObject*) { firstId = client->Query()->FieldValue(0, "cid"); }, {});
    client->Execute();
    QVERIFY(!firstId.isEmpty());

    int events = 0;
    client->OnConnect = [&](QObject*) { ++events; };
    client->OnConnectError = [&](QObject*, const QString&) { ++events; };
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
    QTest::newRow("no rows") << "Select * From npc where id=-1" << true << 0 << QString();
    QTest::newRow("missing table") << "Select * From no_such_table" << false << 0 << "doesn't exist";
    QTest::newRow("syntax") << "Selct * From npc" << false << 0 << "SQL syntax";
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
    int rowsSeen = -1;
    query->Add(sql, "Search 1",
               [&](QObject*) {
                   ++completions;
                   rowsSeen = query->RowCount();
               },
               [&](QObject*, const QString& msg) { errors.append(msg); });
    client->Execute();

    QCOMPARE(completions, completes ? 1 : 0);
    QCOMPARE(errors.size(), completes ? 0 : 1);
    if (completes)
        QCOMPARE(rowsSeen, rows);
    else
        QVERIFY2(errors.first().contains(errorPart), qPrintable(errors.first()));
    QCOMPARE(query->RowCount(), rows);
}

void TestMySQLClient::errorRoutineDoesNotStopExecute()
{
    auto client = openClient();
    QStringList order;
    client->Query()->Add("Select * From no_such_table", "Search 1", [&](QObject*) { order << "complete 1"; },
                         [&](QObject*, const QString&) { order << "error 1"; });
    client->Query()->Add("Select 1 AS one", "Search 1", [&](QObject*) { order << "complete 2"; },
                         [&](QObject*, const QString&) { order << "error 2"; });
    client->Execute();
    QCOMPARE(order, QStringList({"error 1", "complete 2"}));
}

void TestMySQLClient::fieldValue_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as spelled") << 0 << "name" << "Toad";
    QTest::newRow("capitals") << 0 << "NAME" << "Toad";
    QTest::newRow("first of two equal names") << 0 << "Name" << "Toad";
    QTest::newRow("second row") << 1 << "id" << "2";
    QTest::newRow("missing field") << 0 << "item_id" << "";
    QTest::newRow("NULL") << 0 << "location" << "";
    QTest::newRow("row = RowCount") << 2 << "name" << "";
    QTest::newRow("negative row") << -1 << "name" << "";
    QTest::newRow("empty text") << 1 << "name" << "";
}

void TestMySQLClient::fieldValue()
{
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    auto client = openClient();
    TmySQLClientQuery* query = client->Query();
    QCOMPARE(query->FieldValue(0, "name"), QString()); // no result yet
    query->Add("SELECT 'Toad' AS name, NULL AS location, 1 AS id, 'later' AS NAME "
               "UNION ALL SELECT '', 'x', 2, 'later'",
               "Search 1", {}, {});
    client->Execute();
    QCOMPARE(query->RowCount(), 2);
    QCOMPARE(query->FieldValue(row, field), expected);
    QCOMPARE(query->FieldBytes(row, field), expected.toUtf8());
}

void TestMySQLClient::fieldTextsAreUtf8Bytes()
{
    auto client = openClient();
    TmySQLClientQuery* query = client->Query();
    // Binary: the server sends these bytes whatever the connection's character set.
    query->Add("SELECT CAST(x'4DC3B6726B20546F6164' AS BINARY) AS name", "Search 1", {}, {});
    client->Execute();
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
        query->Add(QStringLiteral("SELECT %1 AS link, REPEAT('x', 1000) AS pad FROM npc").arg(n), "Search 1",
                   [&, n](QObject*) {
                       seen << QStringLiteral("link %1 read %2 rows=%3")
                                   .arg(n)
                                   .arg(query->FieldValue(query->RowCount() - 1, "link"))
                                   .arg(query->RowCount() > 0);
                       if (n < 3)
                           link(n + 1);
                       seen << QStringLiteral("link %1 done, now %2").arg(n).arg(query->FieldValue(0, "LINK"));
                   },
                   [&](QObject*, const QString& msg) { QFAIL(qPrintable(msg)); });
        client->Execute();
    };
    link(1);
    QCOMPARE(seen, QStringList({"link 1 read 1 rows=1", "link 2 read 2 rows=1", "link 3 read 3 rows=1",
                                "link 3 done, now 3", "link 2 done, now 3", "link 1 done, now 3"}));
}

void TestMySQLClient::closeInsideCompletionDropsTheQueue()
{
    auto client = openClient();
    QStringList order;
    client->Query()->Add("Select 1 AS one", "Search 1", [&](QObject*) {
        order << "first";
        client->Close();
    }, {});
    client->Query()->Add("Select 2 AS two", "Search 1", [&](QObject*) { order << "second"; }, {});
    client->Execute();
    QCOMPARE(order, QStringList({"first"}));
    QVERIFY(client->Query() == nullptr);
}

QTEST_GUILESS_MAIN(TestMySQLClient)
#include "tst_mysqlclient.moc"
