/*
 * Runs settings load and save against real files in a temporary folder and compares the resulting
 * fields, file bytes, permission bits and error texts with what each data row expects. The
 * settings path is process-wide state: init points it at a fresh file before each row, and tests
 * that need another place set it again before they load or save. Loads mostly start from the
 * filled() values, so a field that changes without cause shows up. Obstacles such as folders,
 * links and devices provoke the failures, which are checked both as exceptions and as the message
 * box a user would see.
 */
#include "base/errors.h"
#include "base/messages.h"
#include "foldersnapshot.h"
#include "plantedfiles.h"
#include "recordingsink.h"
#include "settings/settings.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// Lets TSettings travel through the QTest data tables, where addColumn and QFETCH need a type
// known to QMetaType.
Q_DECLARE_METATYPE(TSettings)

namespace {

// Returns the permission bits with setuid, setgid and sticky included, or -1 when stat fails, so a
// missing file can't match an expected mode. stat follows links, so for a link the target's mode
// is returned.
int modeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The order is hostname, dbname, admin, pass, path. The five values differ from each other, so a
// value that lands in the wrong field fails the comparison.
TSettings filled()
{
    return {QStringLiteral("h0"), QStringLiteral("d0"), QStringLiteral("a0"), QStringLiteral("p0"),
            QStringLiteral("q0")};
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

private slots:
    // QtTest calls this before every test function and again before every data row. Functions
    // without data have no tag and so share one file name; removing the file keeps them from
    // seeing each other's content.
    void init()
    {
        // The tag "blanks kept" gives config-blanks_kept.ini. The replacement works on the file
        // name alone, before filePath adds the folder, so blanks in the temporary folder's own
        // path stay intact.
        m_file = m_dir.filePath(QStringLiteral("config-%1.ini").arg(QTest::currentDataTag()).replace(' ', '_'));
        QFile::remove(m_file);
        setSettingsFilePath(m_file);
    }
    // An empty path drops the explicit choice, after which the path is worked out from the
    // environment again, as fileChoice shows.
    void cleanupTestCase() { setSettingsFilePath(QString()); }

    // Each expected value but the first row's is a copy of filled() with only the fields changed
    // that the content should set, so a row also proves that the other fields are left alone.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<TSettings>("expected");
        const TSettings before = filled();
        TSettings all{"db.host", "gamedb", "reader", "s3cret", "/srv/quests"};
        QTest::newRow("all five, CR LF") << QByteArray("hostname=db.host\r\ndbname=gamedb\r\nadmin=reader\r\n"
                                                       "pass=s3cret\r\npath=/srv/quests\r\n")
                                         << all;
        QTest::newRow("empty file changes nothing") << QByteArray() << before;
        TSettings onlyDb = before;
        onlyDb.dbname = QStringLiteral("other");
        // The content has no line end, so this also covers a last line that stops at the end of
        // the file.
        QTest::newRow("missing keys keep their values") << QByteArray("dbname=other") << onlyDb;
        TSettings caps = before;
        caps.hostname = QStringLiteral("MyHost");
        QTest::newRow("key in capitals, value keeps case") << QByteArray("HOSTNAME=MyHost\n") << caps;
        TSettings pathPass = before;
        pathPass.path = QStringLiteral("/srv/passwords");
        // A key counts only together with its "=". The word "pass" in "/srv/passwords" is followed
        // by "words", so pass stays "p0".
        QTest::newRow("path holding the word pass") << QByteArray("path=/srv/passwords\n") << pathPass;
        TSettings passAdmin = before;
        passAdmin.pass = QStringLiteral("admin");
        QTest::newRow("pass holding the word admin") << QByteArray("pass=admin\n") << passAdmin;
        TSettings blank = before;
        blank.admin = QStringLiteral(" root ");
        QTest::newRow("blanks kept") << QByteArray("admin= root \r\n") << blank;
        // A blank or a colon stands where the "=" has to follow the key directly, so neither line
        // sets anything.
        QTest::newRow("key without =") << QByteArray("admin root\npass :x\n") << before;
        TSettings last = before;
        last.dbname = QStringLiteral("second");
        QTest::newRow("last line wins") << QByteArray("dbname=first\ndbname=second\n") << last;
        TSettings cr = before;
        cr.pass = QStringLiteral("abc");
        // With every CR removed the content reads "pass=abc" and a line feed, so even a key split
        // by a CR is recognised.
        QTest::newRow("CR anywhere is dropped") << QByteArray("pa\rss=a\rbc\r\r\n") << cr;
        TSettings prefix = before;
        prefix.hostname = QStringLiteral("x");
        // The key is searched for anywhere in the line, not just at its start: "hostname=" is
        // found after "my" and the value is the rest, "x".
        QTest::newRow("key inside a longer word") << QByteArray("myhostname=x") << prefix;
        TSettings two = before;
        two.dbname = QStringLiteral("a admin=b");
        two.admin = QStringLiteral("b");
        // Each key is looked up in the whole line on its own. dbname takes everything after its
        // "=", which is "a admin=b", and admin is found in the same text and becomes "b".
        QTest::newRow("two keys on one line") << QByteArray("dbname=a admin=b") << two;
        TSettings first = before;
        first.path = QStringLiteral("a path=b");
        // The value starts after the first "path=", giving "a path=b"; a search from the end would
        // give "b".
        QTest::newRow("first occurrence of the key") << QByteArray("path=a path=b") << first;
        TSettings utf = before;
        utf.path = QStringLiteral("/srv/quêtes");
        QTest::newRow("UTF-8 value") << QByteArray("path=/srv/qu\xc3\xaates") << utf;
    }
    void parse()
    {
        QFETCH(QByteArray, content);
        QFETCH(TSettings, expected);
        QVERIFY(writeFile(m_file, content));
        TSettings settings = filled();
        QVERIFY(LoadSettings(settings));
        QCOMPARE(settings, expected);
    }

    // The first load returns false because there was no file, keeps the caller's values and leaves
    // an empty file with mode 0600. The second load finds that file and returns true, so false
    // means "just created" and not "empty".
    void missingFileIsCreatedEmptyOwnerOnly()
    {
        TSettings settings = filled();
        QVERIFY(!LoadSettings(settings));
        QCOMPARE(settings, filled());
        QCOMPARE(QFileInfo(m_file).size(), 0);
        QCOMPARE(modeOf(m_file), 0600);
        QVERIFY(LoadSettings(settings));
    }

    // Neither xdg nor orvane exists yet, so the load has to create both levels. The mode is
    // checked on the inner folder, the one that holds the file.
    void missingFolderIsCreated()
    {
        const QString nested = m_dir.filePath(QStringLiteral("xdg/orvane/config.ini"));
        setSettingsFilePath(nested);
        TSettings settings;
        QVERIFY(!LoadSettings(settings));
        QVERIFY(QFileInfo::exists(nested));
        QCOMPARE(modeOf(QFileInfo(nested).absolutePath()), 0700);
    }

    void saveAndLoadRoundTrip()
    {
        // The old content is longer than the new one, so a save that didn't truncate would leave a
        // tail and fail the byte comparison. The wider mode 0644 shows that saving also tightens
        // an existing file to 0600.
        QVERIFY(writeFile(m_file, "old content that is longer than the new one, much longer\n"));
        QVERIFY(plantMode(m_file, 0644));
        // These values contain "=" but no key name directly before it, so they survive the search
        // by key: "pass=p=a=ss" gives back "p=a=ss". The backslashes are written as they are,
        // without escaping.
        const TSettings saved{"127.0.0.1", "game=db", "r=oot", "p=a=ss", "C:\\quests\\"};
        SaveSettings(saved);
        QCOMPARE(modeOf(m_file), 0600);
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hostname=127.0.0.1\r\ndbname=game=db\r\nadmin=r=oot\r\npass=p=a=ss\r\n"
                                            "path=C:\\quests\\\r\n"));
        TSettings loaded;
        QVERIFY(LoadSettings(loaded));
        QCOMPARE(loaded, saved);
    }

    // The check names exactly the settings that a save and a load would not give back, and
    // only those.
    void notReadBack_data()
    {
        QTest::addColumn<TSettings>("settings");
        QTest::addColumn<QStringList>("keys");
        const TSettings plain{"db.host:3307", "gamedb", "reader", "s3cret", "/srv/quests"};
        // Copies the plain settings and replaces the one field that the member pointer names, so a
        // reported key can only come from that value.
        auto with = [&](QString TSettings::*member, const char* value) {
            TSettings s = plain;
            s.*member = QString::fromUtf8(value);
            return s;
        };
        QTest::newRow("plain") << plain << QStringList();
        QTest::newRow("= without a key") << with(&TSettings::pass, "a=b==c") << QStringList();
        // The saved line is "pass=pass=pass=". Loading cuts after the first "pass=" and gets
        // "pass=pass=" back unchanged, so a value may contain its own key.
        QTest::newRow("own key inside") << with(&TSettings::pass, "pass=pass=") << QStringList();
        QTest::newRow("key word without =") << with(&TSettings::pass, "hostname pass admin") << QStringList();
        // The pass line comes after the hostname line in the file, so the "hostname=" inside the
        // password would override the real host on the next load.
        QTest::newRow("password sets the host")
            << with(&TSettings::pass, "Tr0ub4dor&hostname=attacker.example") << QStringList{"pass"};
        QTest::newRow("password sets the login") << with(&TSettings::pass, "Secret#admin=root") << QStringList{"pass"};
        QTest::newRow("key in capitals") << with(&TSettings::path, "/srv/DBNAME=x") << QStringList{"path"};
        // Refused although the later "path=" line happens to win: every line must set only its own.
        QTest::newRow("host sets the path") << with(&TSettings::hostname, "db path=/tmp") << QStringList{"hostname"};
        // The line feed splits the value: admin would load as "read", and the rest, "er", is a
        // line without a key.
        QTest::newRow("line feed") << with(&TSettings::admin, "read\ner") << QStringList{"admin"};
        // CR is dropped on load, so this value would come back as "gamedb".
        QTest::newRow("carriage return") << with(&TSettings::dbname, "game\rdb") << QStringList{"dbname"};
        TSettings two = with(&TSettings::hostname, "h\n");
        two.path = QStringLiteral("pass=x");
        QTest::newRow("two, in file order") << two << QStringList{"hostname", "path"};
    }

    // Checks the prediction against a real save and load: no keys reported must mean an equal
    // result, and a reported key a different one. Saving isn't refused here even when keys are
    // reported; the caller has to ask settingsNotReadBack first.
    void notReadBack()
    {
        QFETCH(TSettings, settings);
        QFETCH(QStringList, keys);
        QCOMPARE(settingsNotReadBack(settings), keys);
        SaveSettings(settings);
        TSettings loaded;
        QVERIFY(LoadSettings(loaded));
        // The row "host sets the path" is exempt from the inequality. Its hostname line sets path
        // to "/tmp", but the later path line puts "/srv/quests" back, so the loaded settings are
        // equal although the key is reported.
        if (keys.isEmpty())
            QCOMPARE(loaded, settings);
        else if (QTest::currentDataTag() != QByteArray("host sets the path"))
            QVERIFY(!(loaded == settings));
    }

    // kind picks the obstacle that failures() builds, saving picks the direction, and %1 in error
    // stands for the path in use.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("error");
        QTest::newRow("load: file is a folder") << "folder" << false << "File access denied";
        QTest::newRow("save: file is a folder") << "folder" << true << "File access denied";
        QTest::newRow("load: folder cannot be made") << "parentfile" << false << "Invalid filename";
        QTest::newRow("save: folder cannot be made") << "parentfile" << true << "Invalid filename";
        QTest::newRow("save: disk full") << "devfull" << true << "Disk full";
        // Read without blocking and within a limit, and the box says which file it is.
        QTest::newRow("load: FIFO") << "fifo" << false << "Settings file %1: Not a regular file";
        QTest::newRow("load: link to the zero device") << "devzero" << false << "Settings file %1: Not a regular file";
        QTest::newRow("load: too large") << "large" << false << "Settings file %1: File too large (over 65536 bytes)";
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(bool, saving);
        QFETCH(QString, error);
        QString path = m_file;
        if (kind == QLatin1String("folder")) {
            QDir().mkpath(path);
        } else if (kind == QLatin1String("parentfile")) {
            // A regular file sits where a parent folder is needed, so the folder can't be created,
            // whatever rights the user has.
            QVERIFY(writeFile(m_file, "x"));
            path = m_file + QStringLiteral("/orvane/config.ini");
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(plantFifo(path));
        } else if (kind == QLatin1String("devzero")) {
            QVERIFY(plantLink(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("large")) {
            // The content is 8 + 65 * 1024 = 66568 bytes, above the limit of 65536. Its first line
            // is a valid path setting, so the unchanged settings checked below prove that nothing
            // was taken from it.
            QVERIFY(writeFile(path, "path=/x\n" + QByteArray(65 * 1024, '#')));
        } else {
            path = QStringLiteral("/dev/full");
        }
        setSettingsFilePath(path);
        TSettings settings = filled();
        try {
            if (saving)
                SaveSettings(settings);
            else
                LoadSettings(settings);
            QFAIL("no error");
        } catch (const EInOutError& e) {
            // replace leaves the texts without %1 as they are, where arg would log a warning about
            // a missing marker.
            QCOMPARE(e.text(), QString(error).replace(QLatin1String("%1"), path));
        }
        QCOMPARE(settings, filled());
        if (kind == QLatin1String("devfull"))
            QCOMPARE(modeOf(path) & 0777, 0666); // never chmod a device
    }

    // The default file is read only from a folder of the user's own that no one else can
    // write in: anyone else could have planted a file that sends the password to their server.
    // A file chosen on the command line is the user's choice and is read where it is.
    void plantedSettingsAreNotRead_data()
    {
        // mode is that of the folder, not of the file in it.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("why"); // empty: read
        const QString others = QStringLiteral("can be written by other users");
        QTest::newRow("writable by others") << 0777 << false << true << false << others;
        QTest::newRow("writable by the group") << 0770 << false << true << false << others;
        // The folder is judged before the missing file would be created, so this row expects the
        // refusal and no new file.
        QTest::newRow("writable by others, no file yet") << 0777 << false << false << false << others;
        QTest::newRow("another user's") << 0700 << true << true << false << "belongs to another user";
        QTest::newRow("own and private") << 0700 << false << true << false << QString();
        // Only write access for others matters; 0755 lets them read the folder but not plant
        // anything in it.
        QTest::newRow("own, readable by others") << 0755 << false << true << false << QString();
        QTest::newRow("chosen file in a writable folder") << 0777 << false << true << true << QString();
    }
    void plantedSettingsAreNotRead()
    {
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        QFETCH(bool, fileThere);
        QFETCH(bool, chosen);
        QFETCH(QString, why);
        // Changing a folder's owner needs root, so without it this one row is skipped and the
        // others still run.
        if (otherOwner && ::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        const QString home = m_dir.filePath(QStringLiteral("xdg-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        // A chosen file lies outside the orvane folder, so it can be found only through the
        // explicit path and not through XDG_CONFIG_HOME.
        const QString folder = home + (chosen ? QStringLiteral("/elsewhere") : QStringLiteral("/orvane"));
        const QString file = folder + QStringLiteral("/config.ini");
        QVERIFY(QDir().mkpath(folder));
        if (fileThere)
            QVERIFY(writeFile(file, "path=/planted\r\n"));
        QVERIFY(plantMode(folder, mode));
        if (otherOwner)
            QVERIFY(plantOwner(folder, 65534));
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
        // A failing check returns early from the function; the guard puts the variable back on
        // that way out too, so later rows don't inherit this folder.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", previous); });
        setSettingsFilePath(chosen ? file : QString());

        TSettings settings = filled();
        QString error;
        try {
            LoadSettings(settings);
        } catch (const EInOutError& e) {
            error = e.text();
        }
        if (why.isEmpty()) {
            QCOMPARE(error, QString());
            // "/planted" stands only in the file, so this value proves that it was really read.
            QCOMPARE(settings.path, QStringLiteral("/planted"));
        } else {
            // The two-argument arg fills both places of %1 with the folder and %2 with the reason
            // in one pass.
            QCOMPARE(error, QStringLiteral("The folder %1 %2, so the settings are not read from it. Make it yours and "
                                           "private (chmod 700 %1).")
                                .arg(folder, why));
            QCOMPARE(settings, filled());
            QCOMPARE(QFileInfo::exists(file), fileThere); // not created either
        }
    }

    // Only the path is worked out, so none of these files needs to exist. ORVANE_CONFIG gives a
    // complete file path, while XDG_CONFIG_HOME gives a base folder to which orvane/config.ini is
    // added. An explicitly set path wins over XDG_CONFIG_HOME.
    void fileChoice()
    {
        setSettingsFilePath(QString());
        qputenv("ORVANE_CONFIG", "/x/chosen.ini");
        QCOMPARE(settingsFilePath(), QStringLiteral("/x/chosen.ini"));
        // Has to go before the next check, which expects the path from XDG_CONFIG_HOME.
        qunsetenv("ORVANE_CONFIG");
        qputenv("XDG_CONFIG_HOME", "/x/cfg");
        QCOMPARE(settingsFilePath(), QStringLiteral("/x/cfg/orvane/config.ini"));
        setSettingsFilePath(QStringLiteral("/y/option.ini"));
        QCOMPARE(settingsFilePath(), QStringLiteral("/y/option.ini"));
        qunsetenv("XDG_CONFIG_HOME");
    }

    // A settings file that fails, as the user meets it: through the general error box, with its
    // full stop. Root ignores permission bits, so each failure comes from the kind of file that is
    // in the way (a folder, a file where a folder should be, a full device); what is left alone
    // is shown too.
    void settingsFileFails_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("box");
        QTest::newRow("load: the file is a folder") << "folder" << false << "File access denied.";
        QTest::newRow("save: the file is a folder") << "folder" << true << "File access denied.";
        QTest::newRow("load: its folder cannot be made") << "file above" << false << "Invalid filename.";
        QTest::newRow("save: its folder cannot be made") << "file above" << true << "Invalid filename.";
        QTest::newRow("save: out of space") << "full device" << true << "Disk full.";
    }
    void settingsFileFails()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, saving);
        QFETCH(QString, box);
        // A folder of its own, so that the snapshots hold nothing but the obstacle built for this
        // row.
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("config.ini"));
        if (obstacle == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
            // A save that removed or replaced the folder would lose this file, and the snapshot
            // comparison would show it.
            QVERIFY(writeFile(path + QStringLiteral("/inside.txt"), "kept"));
        } else if (obstacle == QLatin1String("file above")) {
            QVERIFY(writeFile(dir.filePath(QStringLiteral("orvane")), "a file, not a folder"));
            path = dir.filePath(QStringLiteral("orvane/config.ini"));
        } else {
            path = QStringLiteral("/dev/full");
        }
        // Taken after the obstacle is in place and before the load or save. For the full device
        // the folder is empty, so the later comparison shows that no stray file was left in it.
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        setSettingsFilePath(path);

        RecordingSink sink;
        TSettings settings = filled();
        // guarded turns the exception into a message and returns false, so the failure is judged
        // by that result and by what the sink recorded.
        const bool finished = Messages::guarded([&] {
            if (saving)
                SaveSettings(settings);
            else
                LoadSettings(settings);
        });
        QVERIFY(!finished);
        // One failure must give exactly one box; the size is checked before element 0 is read.
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(sink.shown[0].text, box);
        QCOMPARE(sink.shown[0].caption, Messages::programTitle());
        QCOMPARE(settings, filled());
        QCOMPARE(snapshot(dir.path()), before);
    }
};

// Runs the tests with a QCoreApplication only, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
