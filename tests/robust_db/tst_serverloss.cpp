// The main window's database going away under it and coming back: every lookup reports the
// lost server, the quest in the window stays as it was, and the next lookup after the server's
// return works without a restart of the program. Also a connection the server closed while
// idle, and one lost under a statement. The test runs a server of its own through tools/test-db,
// because it stops it (and starts it again with TLS); the shared test server is never touched.

#include "db/mysqlclient.h"
#include "ownserver.h"
#include "recordingsink.h"
#include "settings/settings.h"
#include "testdb.h"
#include "testfiles.h"
#include "ui/questgen.h"
#include "ui/questselection.h"
#include "ui/spinedit.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Runs one statement with the admin login; empty on success, else the server's text.
QString adminExec(const testdb::Login& admin, const QString& sql)
{
    MYSQL* mysql = mysql_init(nullptr);
    QString error;
    if (!mysql_real_connect(mysql, admin.host.toUtf8().constData(), admin.user.toUtf8().constData(),
                            admin.password.toUtf8().constData(), nullptr, unsigned(admin.port), nullptr, 0) ||
        mysql_query(mysql, sql.toUtf8().constData()) != 0)
        error = QString::fromUtf8(mysql_error(mysql));
    mysql_close(mysql);
    return error;
}

// A session with the admin login that stays open, to hold a lock across a click.
class AdminSession {
public:
    explicit AdminSession(const testdb::Login& admin) : m_mysql(mysql_init(nullptr))
    {
        if (!mysql_real_connect(m_mysql, admin.host.toUtf8().constData(), admin.user.toUtf8().constData(),
                                admin.password.toUtf8().constData(), admin.database.toUtf8().constData(),
                                unsigned(admin.port), nullptr, 0))
            error = QString::fromUtf8(mysql_error(m_mysql));
    }
    ~AdminSession() { mysql_close(m_mysql); }
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;
    QString exec(const QString& sql)
    {
        return mysql_query(m_mysql, sql.toUtf8().constData()) == 0 ? QString()
                                                                   : QString::fromUtf8(mysql_error(m_mysql));
    }
    QString error;

private:
    MYSQL* m_mysql;
};

// What the user sees of the window besides message boxes: the quest and the lookup edits.
struct WindowState {
    TQuestDefinition quest;
    QStringList edits;
    bool operator==(const WindowState&) const = default;
};

} // namespace

class TestServerLoss : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<OwnServer> m_server;
    Journal m_journal;
    std::unique_ptr<WindowSandbox<>> m_sandbox;
    std::unique_ptr<WindowsFixture> m_windows;
    TForm1* m_main = nullptr;
    testdb::Login m_reader;

    TSelectionForm& form(LookupWindow w) { return m_windows->selection(w); }

    // The main window as the program opens it, connected to this test's server.
    void openMain()
    {
        m_windows = std::make_unique<WindowsFixture>();
        m_main = &m_windows->showMainConnected(m_reader.port); // a plain host means 3306, which is not ours
        QVERIFY(m_main->mySQLClient1->Connected());
    }

    WindowState windowState() const
    {
        const TForm1& f = *m_main;
        WindowState s{f.questDefinition(), {}};
        for (const QLineEdit* e : {f.Edit2, f.Edit3, f.Edit4, f.Edit5, f.Edit6, f.Edit7, f.Edit8})
            s.edits << e->text();
        return s;
    }

    QList<QStringList> allLists() const
    {
        QList<QStringList> lists;
        for (const SelectionWindowDefinition& def : SelectionWindowTable)
            lists << m_windows->selection(def.window).model()->entries();
        return lists;
    }

    // A one-row, one-field statement on the main window's own connection.
    QString sessionValue(const QString& sql, const QString& field) const
    {
        TmySQLClient* client = m_main->mySQLClient1;
        QString value = QStringLiteral("(no result)");
        if (!client->Query())
            return value;
        client->Query()->Add(sql, QStringLiteral("Search 1"),
                             [&](QObject*) { value = client->Query()->FieldValue(0, field); }, {});
        client->Execute();
        return value;
    }

    testdb::Login adminLogin() const
    {
        return m_server->login("ORVANE_TEST_DB_ADMIN_USER", "ORVANE_TEST_DB_ADMIN_PASSWORD");
    }

    // The lookup buttons with the window each fills.
    QList<QPair<QPushButton*, LookupWindow>> lookupButtons() const
    {
        using enum LookupWindow;
        const TForm1& f = *m_main;
        return {{f.Button1, TForm4},  {f.Button2, TForm5},  {f.Button13, TForm6}, {f.Button14, TForm7},
                {f.Button21, TForm8}, {f.Button22, TForm9}, {f.Button23, TForm10}};
    }

private slots:
    void initTestCase()
    {
        if (!serverInstalled())
            QSKIP("No MariaDB server installed to start and stop: run tools/setup");
        const int port = freePort();
        QVERIFY(port > 0);
        m_server = std::make_unique<OwnServer>(QStringLiteral(ORVANE_TEST_DB_TOOL), port);
        QVERIFY(m_server->guard());

        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_reader = m_server->login("ORVANE_TEST_DB_USER", "ORVANE_TEST_DB_PASSWORD");
        QVERIFY(!m_reader.user.isEmpty());

        m_sandbox = std::make_unique<WindowSandbox<>>(WindowSandbox<>::Settings::Missing, m_journal);
        QVERIFY(m_sandbox->isValid());
        TSettings s;
        s.hostname = m_reader.host;
        s.dbname = m_reader.database;
        s.admin = m_reader.user;
        s.pass = m_reader.password;
        s.path = m_sandbox->path();
        SaveSettings(s);
        openMain();
    }

    void cleanupTestCase()
    {
        m_windows.reset();
        m_sandbox.reset();
        if (m_server && m_server->running())
            QVERIFY2(m_server->stop(), qPrintable(m_server->error()));
        m_server.reset();
    }

    // With the server up, the lookups fill the windows; the quest is put together from them.
    void lookupsWhileServerRuns()
    {
        TForm1& f = *m_main;
        for (const auto& [button, window] : lookupButtons()) {
            button->click();
            QVERIFY2(form(window).model()->rowCount() > 0, qPrintable(form(window).windowTitle()));
        }
        QVERIFY(m_sandbox->sink.shown.isEmpty());

        type(f.LabeledEdit1, QStringLiteral("LostServer"));
        type(f.LabeledEdit2, QStringLiteral("703"));
        f.Edit2->setText(QStringLiteral("Marsh_Toad ( 70001 )"));
        f.Edit3->setText(QStringLiteral("Heron_s_Feather ( 9005 )"));
        type(f.Edit1, QStringLiteral("40"));
        f.Button4->click();
        f.ComboBox4->setCurrentIndex(0);
        f.Edit4->setText(QStringLiteral("Ferryman_s_Pole ( 9200 )"));
        f.Button7->click();
        f.Edit5->setText(QStringLiteral("Elder_Mira ( 30501 )"));
        f.Button15->click();
        f.Edit6->setText(QStringLiteral("Hermit_Olek ( 30502 )"));
        f.Edit8->setText(QStringLiteral("Leech_Tooth ( 9007 )"));
        f.Button18->click();
        // Half-typed inputs that a lookup must not disturb either.
        f.Edit2->setText(QStringLiteral("typed, not yet added"));
        f.Edit7->setText(QStringLiteral("Heron_s_Feather ( 9005 )"));
        const TQuestDefinition quest = f.questDefinition();
        QCOMPARE(quest.Drops.size(), 1);
        QCOMPARE(quest.Rewards.size(), 1);
        QCOMPARE(quest.StarterNpcs.size(), 1);
        QCOMPARE(quest.Exchanges.size(), 1);
        QVERIFY(m_sandbox->sink.shown.isEmpty());
    }

    // The server closed the idle connection (its idle limit, or an administrator): seen before
    // anything is sent, so the next lookup opens a new one and works, without a message.
    void lookupAfterServerClosedIdleConnection()
    {
        QCOMPARE(sessionValue(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"), QStringLiteral("Value")),
                 QString()); // this server offers no TLS
        const QString id = sessionValue(QStringLiteral("SELECT CONNECTION_ID() AS cid"), QStringLiteral("cid"));
        QCOMPARE(adminExec(adminLogin(), QStringLiteral("KILL CONNECTION ") + id), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->mySQLClient1->Connected(), 20000);

        const WindowState before = windowState();
        const QStringList monsters = form(LookupWindow::TForm4).model()->entries();
        form(LookupWindow::TForm4).hide();
        m_sandbox->sink.shown.clear();
        m_main->Button1->click();
        QVERIFY(m_sandbox->sink.shown.isEmpty());
        QVERIFY(form(LookupWindow::TForm4).isVisible());
        QCOMPARE(form(LookupWindow::TForm4).model()->entries(), monsters);
        QVERIFY(m_main->mySQLClient1->Connected());
        QVERIFY(sessionValue(QStringLiteral("SELECT CONNECTION_ID() AS cid"), QStringLiteral("cid")) != id);
        QVERIFY(windowState() == before);
    }

    // A statement that loses the connection (here: the read time limit, lowered to a second,
    // while a lock keeps the server from answering) shows the lookup's message once; the
    // connection counts as closed, and the lookup after it works.
    void lookupLosesConnectionUnderStatement()
    {
        TForm1& f = *m_main;
        form(LookupWindow::TForm4).hide();
        const WindowState before = windowState();
        const QList<QStringList> lists = allLists();
        AdminSession admin(adminLogin());
        QVERIFY2(admin.error.isEmpty(), qPrintable(admin.error));
        QCOMPARE(admin.exec(QStringLiteral("LOCK TABLES npc WRITE")), QString());
        // The limit takes effect with the next connection, which the click opens.
        f.mySQLClient1->Close();
        f.mySQLClient1->ReadTimeout = 1;

        m_sandbox->sink.shown.clear();
        f.Button1->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QStringLiteral("Query Failure : Lost connection to server during query"));
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Query"));
        QVERIFY(!f.mySQLClient1->Connected());
        QVERIFY(form(LookupWindow::TForm4).isHidden());

        QCOMPARE(admin.exec(QStringLiteral("UNLOCK TABLES")), QString());
        f.mySQLClient1->ReadTimeout = 60;
        m_sandbox->sink.shown.clear();
        f.Button1->click();
        QVERIFY(m_sandbox->sink.shown.isEmpty());
        QVERIFY(form(LookupWindow::TForm4).isVisible());
        QVERIFY(windowState() == before);
        QCOMPARE(allLists(), lists);
    }

    // Stopped under an open connection: each lookup, and each return to the main window, tries
    // to connect again and tells that it cannot; nothing in the window changes.
    void lookupsAfterServerStopped()
    {
        TForm1& f = *m_main;
        for (const SelectionWindowDefinition& def : SelectionWindowTable)
            form(def.window).hide();
        const WindowState before = windowState();
        const QList<QStringList> lists = allLists();

        QVERIFY2(m_server->stop(), qPrintable(m_server->error()));

        for (const auto& [button, window] : lookupButtons()) {
            m_sandbox->sink.shown.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(m_sandbox->sink.shown.size(), 1);
            const QString text = m_sandbox->sink.shown[0].text;
            QVERIFY2(text.startsWith(QStringLiteral("Connection Failure : ")) && text.contains(m_reader.host) &&
                         text.endsWith(QStringLiteral(", check parameters")),
                     qPrintable(text));
            QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("DB connection test"));
            QVERIFY2(form(window).isHidden(), qPrintable(form(window).windowTitle()));
        }
        QVERIFY(windowState() == before);
        QCOMPARE(allLists(), lists);
        QVERIFY(!f.mySQLClient1->Connected());
        m_sandbox->sink.shown.clear();
        f.FormActivate();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QVERIFY(m_sandbox->sink.shown[0].text.startsWith(QStringLiteral("Connection Failure : ")));
    }

    // The server back on the same port with the same login, now with a certificate: the next
    // lookup connects again, over TLS, without a restart of the program; the same monsters come
    // back and the quest is untouched.
    void lookupAfterServerRestarted()
    {
        QVERIFY2(m_server->start(true), qPrintable(m_server->error()));
        // The script makes new passwords; give the reader its old one so a reconnect can succeed.
        for (const char* host : {"127.0.0.1", "localhost"}) {
            const QString error =
                adminExec(adminLogin(), QStringLiteral("ALTER USER '%1'@'%2' IDENTIFIED BY '%3'")
                                            .arg(m_reader.user, QLatin1String(host), m_reader.password));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }

        const WindowState before = windowState();
        const QList<QStringList> lists = allLists();
        for (const auto& [button, window] : lookupButtons()) {
            m_sandbox->sink.shown.clear();
            button->click();
            QVERIFY2(m_sandbox->sink.shown.isEmpty(), qPrintable(m_sandbox->sink.texts().value(0)));
            QVERIFY2(form(window).isVisible(), qPrintable(form(window).windowTitle()));
        }
        QVERIFY(windowState() == before);
        QCOMPARE(allLists(), lists);
        QVERIFY(m_main->mySQLClient1->Connected());
        QVERIFY(
            !sessionValue(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"), QStringLiteral("Value")).isEmpty());
    }
    // Certificate checks are the operator's to switch on, in Orvane's own client option file: the
    // server (now with TLS) is reached when its certificate is the one trusted, and refused when
    // nothing trusts it; without the file TLS is used unchecked.
    void certificateChecksWhenConfigured_data()
    {
        QTest::addColumn<QByteArray>("options"); // the file's text; empty: no file
        QTest::addColumn<bool>("connects");
        QTest::newRow("no option file") << QByteArray() << true;
        QTest::newRow("the server's certificate trusted")
            << QByteArray("[orvane]\nssl-ca=CA\nssl-verify-server-cert\n") << true;
        QTest::newRow("another certificate trusted")
            << QByteArray("[orvane]\nssl-ca=OTHER\nssl-verify-server-cert\n") << false;
    }

    void certificateChecksWhenConfigured()
    {
        QFETCH(QByteArray, options);
        QFETCH(bool, connects);
        const QString ca = m_server->value("ORVANE_TEST_DB_CA");
        QVERIFY2(!ca.isEmpty(), "the restarted server has no certificate");
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // A certificate for the same names that did not sign the server's.
        const QString other = config.filePath(QStringLiteral("other.pem"));
        if (options.contains("OTHER")) {
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                           QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=orvane-test-db"),
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                           QStringLiteral("-keyout"), config.filePath(QStringLiteral("other-key.pem")),
                           QStringLiteral("-out"), other});
            QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
        }
        const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfigHome); });
        if (!options.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(clientOptionFile()).path()));
            QVERIFY(writeFile(clientOptionFile(),
                              options.replace("OTHER", QFile::encodeName(other)).replace("CA", QFile::encodeName(ca))));
        }

        TmySQLClient client;
        testdb::applyLogin(client, m_reader);
        QString error;
        client.OnConnectError = [&](QObject*, const QString& msg) { error = msg; };
        client.Connect();
        QCOMPARE(client.Connected(), connects);
        QCOMPARE(error.isEmpty(), connects);
        if (!connects)
            return;
        QString cipher;
        client.Query()->Add("SHOW SESSION STATUS LIKE 'Ssl_cipher'", "Search 1",
                            [&](QObject*) { cipher = client.Query()->FieldValue(0, "Value"); }, {});
        client.Execute();
        QVERIFY(!cipher.isEmpty());
    }
};

QTEST_MAIN(TestServerLoss)
#include "tst_serverloss.moc"
