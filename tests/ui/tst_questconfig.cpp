// The setup window: its layout, the test of the settings against the real test server, and
// "Save & Close" writing the settings file.

#include "db/mysqlclient.h"
#include "settings/settings.h"
#include "testdb.h"
#include "ui/questconfig.h"
#include "ui/questgen.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Drives the setup window through its controls and reads the outcome from the boxes caught in
// m_sandbox->sink, from the settings file and from the main window's settings. QTest runs init()
// before and cleanup() after each test and each data row, so no test builds on what another left
// behind. The list of boxes grows with each box told, so a test that clicks again clears it first.
class TestQuestConfig : public QObject {
    Q_OBJECT

private:
    // Declared before m_windows: members are destroyed in reverse order, so the windows go before
    // the sandbox even where cleanup() has not run.
    std::unique_ptr<WindowSandbox<>> m_sandbox;
    std::unique_ptr<WindowsFixture> m_windows;
    // Borrowed from m_windows, as is m_setup; both are valid only between init() and cleanup().
    TForm1* m_main = nullptr;
    TForm2* m_setup = nullptr;
    // The working directory belongs to the whole process, so it is kept here and put back after
    // each test.
    QString m_startDir;

    // Enters a whole login and quest path. The client's own port counts only while the host text
    // names none: testUsesThePortInTheHost() sets it to 1 and still connects through "host:port".
    void fill(const testdb::Login& login, const QString& password, const QString& path)
    {
        m_setup->LabeledEdit5->setText(login.host);
        m_setup->LabeledEdit1->setText(login.database);
        m_setup->LabeledEdit2->setText(login.user);
        m_setup->LabeledEdit3->setText(password);
        m_setup->LabeledEdit4->setText(path);
        // A plain host means port 3306; the test server listens elsewhere.
        m_setup->mySQLClient1->Port = login.port;
    }

private slots:
    // The sandbox comes before the windows, which report their boxes and save their settings into
    // it.
    void init()
    {
        m_startDir = QDir::currentPath();
        m_sandbox = std::make_unique<WindowSandbox<>>();
        QVERIFY(m_sandbox->isValid());
        m_windows = std::make_unique<WindowsFixture>();
        m_main = &m_windows->main();
        m_setup = &m_windows->setup();
    }

    // Leaves any folder inside the sandbox first, since relativeQuestPathTestedTwice() makes the
    // sandbox the working directory, then drops the windows and the sandbox last. The two plain
    // pointers are cleared because they would dangle once m_windows is reset.
    void cleanup()
    {
        QDir::setCurrent(m_startDir);
        m_windows.reset();
        m_main = nullptr;
        m_setup = nullptr;
        m_sandbox.reset();
    }

    void layout()
    {
        TForm2& f = *m_setup;
        QCOMPARE(f.objectName(), QStringLiteral("Form2"));
        QCOMPARE(f.windowTitle(), QStringLiteral("Quest Generator Configuration"));
        QCOMPARE(f.pos(), QPoint(423, 411));
        // The size compared is 327 by 210. The edits end at 8 + 233 = 241 and the buttons span 248
        // to 323, so both columns fit in the width.
        QCOMPARE(f.size(), QSize(335 - 8, 237 - 27));
        // One row per edit from top to bottom. The edits are 40 apart and 21 high, which leaves 19
        // pixels between two of them for the lower one's label.
        const struct {
            QLineEdit* edit;
            const char* label;
            int y;
            const char* start;
        } edits[] = {{f.LabeledEdit5, "DB Hostname", 20, "localhost"},
                     {f.LabeledEdit1, "Database Name", 60, ""},
                     {f.LabeledEdit2, "Database login", 100, "root"},
                     {f.LabeledEdit3, "Database Password", 140, ""},
                     {f.LabeledEdit4, "Quest path", 180, ""}};
        for (const auto& e : edits) {
            QCOMPARE(e.edit->geometry(), QRect(8, e.y, 233, 21));
            QCOMPARE(e.edit->text(), QLatin1String(e.start));
            // The label is found by the edit's object name with "Label" added, such as
            // "LabeledEdit5Label"; renaming either one breaks the lookup.
            auto* label = f.findChild<QLabel*>(e.edit->objectName() + QStringLiteral("Label"));
            QVERIFY(label);
            QCOMPARE(label->text(), QLatin1String(e.label));
            QCOMPARE(label->buddy(), e.edit);
            // QRect::bottom() is the last row inside the label, so a label that touches its edit
            // passes and one that overlaps it by a single row fails.
            QVERIFY(label->geometry().bottom() < e.edit->y());
        }
        QCOMPARE(f.LabeledEdit3->echoMode(), QLineEdit::Password);
        QCOMPARE(f.Button1->text(), QStringLiteral("&Test"));
        QCOMPARE(f.Button1->geometry(), QRect(248, 16, 75, 25));
        // In a button's text a single "&" marks the shortcut letter and "&&" shows one ampersand,
        // so the user reads "Save & Close" with S as the shortcut.
        QCOMPARE(f.Button2->text(), QStringLiteral("&Save && Close"));
        QCOMPARE(f.Button2->geometry(), QRect(248, 44, 75, 25));
        QCOMPARE(f.findChild<TmySQLClient*>(QStringLiteral("mySQLClient1")), f.mySQLClient1);

        // Top to bottom, then the buttons.
        QWidget* w = f.LabeledEdit5;
        QStringList order;
        // Seven stops are the five edits and the two buttons. The focus chain also holds widgets
        // that take no focus, such as labels, which the inner loop steps over before a name is
        // noted.
        for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
            while (w->focusPolicy() == Qt::NoFocus)
                w = w->nextInFocusChain();
            order << w->objectName();
        }
        QCOMPARE(order, QStringList({"LabeledEdit5", "LabeledEdit1", "LabeledEdit2", "LabeledEdit3", "LabeledEdit4",
                                     "Button1", "Button2"}));
    }

    // The box keeps its text; its detailed text says where it tried and what the failure means.
    void failureDetails_data()
    {
        // Names the one thing to break in a login that otherwise works: "port", "password" or
        // "database".
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");    // the start of the box's text
        QTest::addColumn<QString>("details"); // in its detailed text; @ is the host and port tried
        QTest::newRow("nothing listens") << "port"
                                         << "Connection Failure : Can't connect to server on '127.0.0.1' (111)"
                                         << "nothing listens on @: is the server running, is the port right?";
        QTest::newRow("wrong password") << "password"
                                        << "Connection Failure : Access denied for user"
                                        << "The server answered and refused the login";
        // The box's text starts as it does for a wrong password, so only the detailed text tells
        // the two cases apart.
        QTest::newRow("no such database") << "database"
                                          << "Connection Failure : Access denied for user"
                                          << "check \"Database Name\"";
    }
    void failureDetails()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        QFETCH(QString, details);
        const auto login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        // The sandbox folder is a quest path that can be entered, so no path box comes before the
        // connection's box and the count of one below holds.
        fill(*login, fault == QLatin1String("password") ? QStringLiteral("wrong") : login->password, m_sandbox->path());
        if (fault == QLatin1String("database"))
            m_setup->LabeledEdit1->setText(QStringLiteral("no_such_db"));
        // Port 1 on the loopback address: nothing listens there.
        const QString place = fault == QLatin1String("port")
                                  ? QStringLiteral("127.0.0.1:1")
                                  : QStringLiteral("%1:%2").arg(login->host).arg(login->port);
        // Replaces the plain host from fill() with host and port, so that the address in "Tried
        // ..." can be compared with the same string.
        m_setup->LabeledEdit5->setText(place);
        m_setup->Button1->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QVERIFY2(m_sandbox->sink.shown[0].text.startsWith(text), qPrintable(m_sandbox->sink.shown[0].text));
        QVERIFY(m_sandbox->sink.shown[0].text.endsWith(QStringLiteral(", check parameters")));
        QVERIFY2(m_sandbox->sink.shown[0].details.startsWith(QStringLiteral("Tried %1 ").arg(place)),
                 qPrintable(m_sandbox->sink.shown[0].details));
        QVERIFY2(m_sandbox->sink.shown[0].details.contains(QString(details).replace(QLatin1Char('@'), place)),
                 qPrintable(m_sandbox->sink.shown[0].details));
    }

    // Goes from a refused login to a working one to a bad quest path in one window, so it also
    // shows that a failed attempt does not hinder the next.
    void test()
    {
        const auto login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        const QString caption = QStringLiteral("DB connection test");
        const QString quests = m_sandbox->path();

        // A wrong password: the server's refusal, never the password itself.
        const QString wrong = QStringLiteral("not-the-pw-%1").arg(login->password);
        // The wrong password is the real one behind a prefix, so it differs from it whatever the
        // real one is.
        fill(*login, wrong, quests);
        m_setup->Button1->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QVERIFY2(
            m_sandbox->sink.shown[0].text.startsWith(QStringLiteral("Connection Failure : Access denied for user")),
            qPrintable(m_sandbox->sink.shown[0].text));
        QVERIFY(m_sandbox->sink.shown[0].text.endsWith(QStringLiteral(", check parameters")));
        QVERIFY(!m_sandbox->sink.shown[0].text.contains(wrong));
        QCOMPARE(m_sandbox->sink.shown[0].caption, caption);
        QCOMPARE(QDir::currentPath(), m_startDir);

        // Corrected: success, twice, each time a fresh connection closed again.
        m_setup->LabeledEdit3->setText(login->password);
        for (int i = 0; i < 2; ++i) {
            // Without this the second round would find two boxes.
            m_sandbox->sink.shown.clear();
            m_setup->Button1->click();
            QCOMPARE(m_sandbox->sink.shown.size(), 1);
            QCOMPARE(m_sandbox->sink.shown[0].text, QStringLiteral("Connection success"));
            QCOMPARE(m_sandbox->sink.shown[0].caption, caption);
            // A connection left open here would let the second round succeed without making a new
            // one.
            QVERIFY(!m_setup->mySQLClient1->Connected());
        }

        // A quest path that cannot be entered is told, and the database is tried all the same.
        const QString paths[] = {QString(), m_sandbox->filePath(QStringLiteral("no-such-folder"))};
        // Each path gives two boxes in a fixed order: the path error first, then the result of the
        // connection.
        for (const QString& path : paths) {
            m_sandbox->sink.shown.clear();
            QDir::setCurrent(m_startDir);
            m_setup->LabeledEdit4->setText(path);
            m_setup->Button1->click();
            QCOMPARE(m_sandbox->sink.shown.size(), 2);
            QCOMPARE(m_sandbox->sink.shown[0].text, QStringLiteral("Keldor server Path incorrect"));
            QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Path error"));
            QCOMPARE(m_sandbox->sink.shown[1].text, QStringLiteral("Connection success"));
            QCOMPARE(QDir::currentPath(), m_startDir);
        }
        // The test neither saves nor touches the main window.
        QVERIFY(!QFile::exists(m_sandbox->settingsFile()));
        // The main window still holds default settings, so a successful test has not passed the
        // entries on; only saving does that.
        QCOMPARE(m_main->settings(), TSettings());
        QVERIFY(!m_main->mySQLClient1->Connected());
    }

    // "Test" only looks at the quest folder: the working directory stays, so a relative path is
    // found again by the second "Test" (and by the compile after it). The host does not parse, so
    // nothing is tried on the network.
    void relativeQuestPathTestedTwice()
    {
        QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("quests")));
        QVERIFY(QDir::setCurrent(m_sandbox->path()));
        // Read back instead of taken from the sandbox's path, because the system may spell the
        // same folder differently, for instance with symbolic links resolved.
        const QString workingDir = QDir::currentPath();
        m_setup->show();
        m_setup->LabeledEdit5->setText(QStringLiteral("127.0.0.1:x"));
        m_setup->LabeledEdit4->setText(QStringLiteral("quests"));
        // The second round is the one that matters: had the first click entered "quests", this one
        // would look for "quests/quests", which does not exist, and a path box would be added.
        for (int i = 0; i < 2; ++i) {
            m_sandbox->sink.shown.clear();
            m_setup->Button1->click();
            QCOMPARE(m_sandbox->sink.texts(), QStringList{QStringLiteral("Connection Failure : ") +
                                                          badHostSettingMessage(QStringLiteral("127.0.0.1:x")) +
                                                          QStringLiteral(", check parameters")});
            QCOMPARE(QDir::currentPath(), workingDir);
        }
        // A relative path that does not lead to a folder from here is still told.
        m_sandbox->sink.shown.clear();
        m_setup->LabeledEdit4->setText(QStringLiteral("quests/quests"));
        m_setup->Button1->click();
        // The path box comes first; the second box is the failure of the host that does not parse.
        QCOMPARE(m_sandbox->sink.shown.size(), 2);
        QCOMPARE(m_sandbox->sink.shown[0].text, QStringLiteral("Keldor server Path incorrect"));
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Path error"));
        QCOMPARE(QDir::currentPath(), workingDir);
    }

    void saveAndClose()
    {
        m_setup->show();
        m_setup->LabeledEdit5->setText(QStringLiteral("db.example"));
        m_setup->LabeledEdit1->setText(QStringLiteral("gamedb"));
        m_setup->LabeledEdit2->setText(QStringLiteral("keldor"));
        // An empty password still gets its line, "pass=", in the file compared below.
        m_setup->LabeledEdit3->setText(QString());
        m_setup->LabeledEdit4->setText(QStringLiteral("/srv/quests"));
        QTest::mouseClick(m_setup->Button2, Qt::LeftButton);
        QVERIFY(m_sandbox->sink.shown.isEmpty());
        QVERIFY(m_setup->isHidden());
        QFile file(m_sandbox->settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte: five keys in a fixed order, each line ended by a carriage return
        // and a line feed.
        QCOMPARE(file.readAll(),
                 QByteArray("hostname=db.example\r\ndbname=gamedb\r\nadmin=keldor\r\npass=\r\npath=/srv/quests\r\n"));
        // Takes away the owner's read and write bits and wants nothing left. Mode 0600 passes;
        // 0644 would leave the read bits of the group and of others and fail, as the file holds a
        // password.
        QCOMPARE(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        const TSettings expected{QStringLiteral("db.example"), QStringLiteral("gamedb"), QStringLiteral("keldor"),
                                 QString(), QStringLiteral("/srv/quests")};
        // Saving also hands the values to the main window, which would otherwise go on with its
        // old ones.
        QCOMPARE(m_main->settings(), expected);
    }

    void saveFailureKeepsTheWindow()
    {
        // A folder where the file should be: it cannot be written, whoever runs the test.
        QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("config.ini")));
        m_setup->show();
        m_setup->LabeledEdit3->setText(QStringLiteral("secret-pw"));
        m_setup->Button2->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Error);
        // The error must not show the password that was about to be saved.
        QVERIFY(!m_sandbox->sink.shown[0].text.contains(QStringLiteral("secret-pw")));
        QVERIFY(m_setup->isVisible());
        QCOMPARE(m_setup->LabeledEdit3->text(), QStringLiteral("secret-pw"));
        // The main window takes new settings only when the file was written, so the two cannot
        // drift apart after a failure.
        QCOMPARE(m_main->settings(), TSettings());
        QVERIFY(QFileInfo(m_sandbox->settingsFile()).isDir());
    }

    // A value the file would not read back as it is: told, naming the field; nothing written,
    // the main window's settings unchanged, the window open with the entries.
    void saveRefusesWhatTheFileCannotHold_data()
    {
        // The object name of the edit to change, the text put into it, and the label by which the
        // box must name it.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("password sets the host") << "LabeledEdit3"
                                                << "Tr0ub4dor&hostname=attacker.example"
                                                << "Database Password";
        QTest::newRow("password sets the login") << "LabeledEdit3"
                                                 << "Secret#admin=root"
                                                 << "Database Password";
        QTest::newRow("line break in the path") << "LabeledEdit4"
                                                << "/srv/q\npass=x"
                                                << "Quest path";
        // The key counts after a space and in capitals too, so the check cannot look for
        // lower-case keys at the start of a line only.
        QTest::newRow("host sets the database") << "LabeledEdit5"
                                                << "db DBNAME=other"
                                                << "DB Hostname";
    }

    void saveRefusesWhatTheFileCannotHold()
    {
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QString, field);
        // An earlier file with known bytes, so that a refused save can be told from one that wrote
        // the file anew.
        const QByteArray earlier("hostname=db.example\r\ndbname=gamedb\r\nadmin=keldor\r\npass=old\r\npath=/srv\r\n");
        {
            // The inner scope closes the file, and with it writes the buffered bytes, before the
            // window gets to work on the same path.
            QFile file(m_sandbox->settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        m_setup->show();
        // Fills all the edits with the values of the earlier file, so that the one changed below
        // is the only cause for a refusal.
        m_setup->setSettings({"db.example", "gamedb", "keldor", "old", "/srv"});
        auto* target = m_setup->findChild<QLineEdit*>(edit);
        QVERIFY(target);
        target->setText(value);
        QTest::mouseClick(m_setup->Button2, Qt::LeftButton);

        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QVERIFY2(m_sandbox->sink.shown[0].text.contains(field), qPrintable(m_sandbox->sink.shown[0].text));
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Settings error"));
        // The value may be a password, so the box names the field and leaves out what was typed.
        QVERIFY(!m_sandbox->sink.shown[0].text.contains(value));
        QVERIFY(m_setup->isVisible());
        QCOMPARE(target->text(), value);
        QCOMPARE(m_main->settings(), TSettings());
        QFile file(m_sandbox->settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
    }

    // Each character of the password shows as "*".
    void passwordShownAsStars()
    {
        m_setup->show();
        m_setup->LabeledEdit3->clear();
        m_setup->LabeledEdit3->setFocus();
        QTest::keyClicks(m_setup->LabeledEdit3, QStringLiteral("s3cr"));
        // text() keeps the characters typed, while displayText() is what the edit draws.
        QCOMPARE(m_setup->LabeledEdit3->text(), QStringLiteral("s3cr"));
        QCOMPARE(m_setup->LabeledEdit3->displayText(), QStringLiteral("****"));
    }

    // A port in "DB Hostname" is used by "Test"; one that does not parse is told, naming the
    // setting, and nothing is tried.
    void testUsesThePortInTheHost()
    {
        const auto login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        m_setup->show();
        fill(*login, login->password, m_sandbox->path());
        // A port the test cannot succeed on, so the success below can only come from the port
        // written in the host text.
        m_setup->mySQLClient1->Port = 1;
        m_setup->LabeledEdit5->setText(QStringLiteral("%1:%2").arg(login->host).arg(login->port));
        m_setup->Button1->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].text, QStringLiteral("Connection success"));

        m_sandbox->sink.shown.clear();
        // The trailing "x" spoils the port: with port 3307 the text would end in ":3307x", and it
        // is refused whole instead of being read up to the last digit.
        m_setup->LabeledEdit5->setText(QStringLiteral("%1:%2x").arg(login->host).arg(login->port));
        m_setup->Button1->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QStringLiteral("Connection Failure : DB Hostname (hostname) \"%1:%2x\" is "
                                "not a host, host:port or [IPv6 address]:port with a port "
                                "from 1 to 65535, check parameters")
                     .arg(login->host)
                     .arg(login->port));
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("DB connection test"));
    }

    void closingSavesNothing()
    {
        m_setup->show();
        // Gives the window an entry that differs from its start, so that there is something
        // closing could have saved.
        m_setup->LabeledEdit1->setText(QStringLiteral("gamedb"));
        m_setup->close();
        QVERIFY(m_setup->isHidden());
        QVERIFY(!QFile::exists(m_sandbox->settingsFile()));
        QCOMPARE(m_main->settings(), TSettings());
    }
};

// The class has Q_OBJECT in a .cpp file, so its generated moc code has to be included after it,
// below.
QTEST_MAIN(TestQuestConfig)
#include "tst_questconfig.moc"
