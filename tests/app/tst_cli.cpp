// The command line end to end: the real program in a temporary quest folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Run orvane(const QStringList& arguments, const QMap<QString, QString>& environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.remove(QStringLiteral("ORVANE_CONFIG"));
    for (auto it = environment.begin(); it != environment.end(); ++it) env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVANE_BINARY), arguments);
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kDraft = QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json");

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void compilesTheExample()
    {
        QTemporaryDir dir;
        const Run run = orvane({"compile", kDraft, "--path", dir.path(), "--decimal-separator", ","});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Quest generation complete\n"));
        QCOMPARE(run.exitCode, 0);
        const QString expected = QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/");
        for (const QString& file : QDir(expected).entryList(QDir::Files))
            QVERIFY2(readFile(dir.filePath("ToadHunt/" + file)) == readFile(expected + file), qPrintable(file));
    }

    void pathFromTheSettingsFile()
    {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config.ini"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("path=" + QFile::encodeName(dir.path()) + "\r\n");
        file.close();
        const Run run = orvane({"compile", kDraft, "--config", config, "--decimal-separator", ","});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("ToadHunt/Start.htm"))));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrText");
        QTest::newRow("locale separator is the point") << "example" << QStringList{} << 1
                                                       << "'35,5' is not a valid floating point value.\n";
        QTest::newRow("no settings file, no path") << "example" << QStringList{"--config", "@none"} << 1
                                                   << "Quest path not specified\n";
        QTest::newRow("draft missing") << "@missing" << QStringList{} << 2 << "File not found\n";
        QTest::newRow("draft not JSON") << "@notjson" << QStringList{} << 2 << "not valid JSON";
        QTest::newRow("wrong field type") << "@wrongtype" << QStringList{} << 2 << "field \"repeatable\"";
        QTest::newRow("refused name") << "@badname" << QStringList{} << 1 << "Quest name incorrect\n";
    }
    void failures()
    {
        QFETCH(QString, draft);
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrText);
        QTemporaryDir dir;
        const QString quests = dir.filePath(QStringLiteral("quests"));
        QDir().mkpath(quests);
        const auto write = [&](const char* name, const QByteArray& content) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        write("notjson", "{ name: ");
        write("wrongtype", "{\"name\": \"Q\", \"id\": \"1\", \"repeatable\": 1}");
        write("badname", "{\"name\": \"../Q\", \"id\": \"1\"}");
        QString draftPath = draft == QLatin1String("example") ? kDraft : dir.filePath(draft.mid(1));
        QStringList arguments{"compile", draftPath};
        for (QString argument : extra) arguments << argument.replace('@', dir.path() + '/');
        if (!extra.contains(QStringLiteral("--config"))) arguments << "--path" << quests;
        const Run run = orvane(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(stderrText.toUtf8()), run.err.constData());
        QCOMPARE(run.out, QByteArray());
        if (exitCode == 2 || stderrText.startsWith(QLatin1String("Quest"))) {
            QVERIFY(QDir(quests).isEmpty());
        }
        if (draft.startsWith('@')) QVERIFY2(run.err.contains(draftPath.toUtf8()) || exitCode != 2, run.err.constData());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
    }

    void helpListsTheCommand()
    {
        const Run run = orvane({"--help"}, {{"QT_QPA_PLATFORM", "offscreen"}});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("compile"), run.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
