/*
 * Runs quest scripts in one Jython process and turns what it prints into results. run() writes
 * each script to its own folder, describes all of them in jobs.json, starts the driver on that
 * file and decodes the JSON lines it prints through scriptFromJson() and the smaller readers. The
 * index of a job in the list ties an answer to its job, so output may come in any order. A failure
 * of the run as a whole is thrown by fail(), while the error of a single script or handler travels
 * inside its result.
 */
#include "jythonrunner.h"

#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

QJsonObject scenarioJson(const JythonScenario& s)
{
    // JSON keys are texts, so an item id such as 9001 is written as "9001"; itemMap() turns such
    // keys back into numbers.
    QJsonObject items;
    for (auto it = s.items.begin(); it != s.items.end(); ++it)
        items.insert(QString::number(it.key()), it.value());
    return QJsonObject{
        {"name", s.name},   {"handler", s.handler == JythonScenario::Handler::OnTalk ? "onTalk" : "onEvent"},
        {"event", s.event}, {"npc", s.npc},
        {"state", s.state}, {"level", s.level},
        {"items", items},
    };
}

QList<int> intList(const QJsonValue& v)
{
    QList<int> out;
    for (const QJsonValue& e : v.toArray())
        out.append(e.toInt());
    return out;
}

QMap<int, qint64> itemMap(const QJsonValue& v)
{
    QMap<int, qint64> out;
    const QJsonObject o = v.toObject();
    // Counts are read as 64-bit integers, while a key that is no number would become id 0.
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key().toInt(), it.value().toInteger());
    return out;
}

JythonQuest questFromJson(const QJsonObject& o)
{
    JythonQuest q;
    q.id = o["id"].toInt();
    q.name = o["name"].toString();
    q.descr = o["descr"].toString();
    q.initialState = o["initialState"].toString();
    q.startNpcs = intList(o["startNpcs"]);
    for (const QJsonValue& sv : o["states"].toArray()) {
        const QJsonObject so = sv.toObject();
        JythonState s;
        s.name = so["name"].toString();
        for (const QJsonValue& d : so["drops"].toArray()) {
            // A drop arrives as a list of three numbers: monster, item and chance, in the member
            // order of JythonDrop. A list that is too short gives 0 for what it lacks.
            const QJsonArray a = d.toArray();
            s.drops.append({a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt()});
        }
        s.killIds = intList(so["killIds"]);
        s.talkIds = intList(so["talkIds"]);
        q.states.append(s);
    }
    return q;
}

JythonScenarioResult scenarioFromJson(const QJsonObject& o)
{
    JythonScenarioResult r;
    r.name = o["name"].toString();
    r.error = o["error"].toString();
    // Both None and an empty page leave r.returned empty, so this flag is what tells them apart.
    // It is also set when the key is absent.
    r.returnedNone = !o["returned"].isString();
    r.returned = o["returned"].toString();
    for (const QJsonValue& c : o["calls"].toArray())
        r.calls.append(c.toString());
    r.state = o["state"].toString();
    r.items = itemMap(o["items"]);
    return r;
}

JythonScriptResult scriptFromJson(const QJsonObject& o)
{
    JythonScriptResult r;
    r.loaded = o["loaded"].toBool();
    r.error = o["error"].toString();
    r.errorLine = o["line"].toInt();
    r.output = o["output"].toString();
    for (const QJsonValue& q : o["quests"].toArray())
        r.quests.append(questFromJson(q.toObject()));
    for (const QJsonValue& s : o["scenarios"].toArray())
        r.scenarios.append(scenarioFromJson(s.toObject()));
    return r;
}

void writeOrFail(const QString& path, const QByteArray& bytes)
{
    QString why;
    if (!writeFile(path, bytes, &why))
        fail(QStringLiteral("cannot write %1: %2").arg(path, why));
}

} // namespace

JythonState JythonQuest::state(const QString& stateName) const
{
    // The first match wins when a script created two states of one name. The caller gets a copy,
    // so changing it does not change the quest.
    for (const JythonState& s : states)
        if (s.name == stateName)
            return s;
    return {};
}

JythonRunner::JythonRunner() = default;

QString JythonRunner::jythonProgram()
{
    return QStringLiteral(ORVANE_JYTHON);
}
QString JythonRunner::stubClassesDir()
{
    return QStringLiteral(ORVANE_JYTHON_STUB_CLASSES);
}
QString JythonRunner::driverScript()
{
    return QStringLiteral(ORVANE_JYTHON_DRIVER);
}
QString JythonRunner::packageRoot()
{
    return QStringLiteral(ORVANE_JYTHON_PACKAGE_ROOT);
}

QString JythonRunner::unavailableReason()
{
    if (jythonProgram().isEmpty())
        return QStringLiteral("jython was not found when the build was configured (install the Debian package jython)");
    if (stubClassesDir().isEmpty())
        return QStringLiteral("javac was not found when the build was configured, so the engine stub classes "
                              "were not built (install default-jdk-headless)");
    return {};
}

QList<JythonScriptResult> JythonRunner::run(const QList<JythonJob>& jobs) const
{
    if (const QString why = unavailableReason(); !why.isEmpty())
        fail(why);

    // Declared outside the block below so that the folder lives until run() returns or throws; its
    // destructor then deletes the scripts. With a work folder set it stays empty and nothing is
    // deleted.
    std::optional<QTemporaryDir> temp;
    QString dir = m_workDir;
    if (dir.isEmpty()) {
        temp.emplace();
        if (!temp->isValid())
            fail(QStringLiteral("cannot create a temporary folder: %1").arg(temp->errorString()));
        dir = temp->path();
    }

    // Each script goes into a folder of its own, as a quest package of the server.
    QJsonArray jobsJson;
    // The numbered folder keeps jobs apart even when they name the same package: jobs 0 and 1 with
    // package "toad" become quest0/toad/__init__.py and quest1/toad/__init__.py.
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const QString name = QStringLiteral("quest%1").arg(i);
        const QString package = jobs[i].package.isEmpty()
                                    ? QDir(dir).filePath(name)
                                    : QDir(dir).filePath(name + QLatin1Char('/') + jobs[i].package);
        if (!QDir().mkpath(package))
            fail(QStringLiteral("cannot create %1").arg(package));
        const QString script = QDir(package).filePath(QStringLiteral("__init__.py"));
        writeOrFail(script, jobs[i].script);
        QJsonArray scenarios;
        for (const JythonScenario& s : jobs[i].scenarios)
            scenarios.append(scenarioJson(s));
        QJsonObject job{{"path", script}, {"scenarios", scenarios}};
        if (!jobs[i].package.isEmpty())
            job.insert(QStringLiteral("package"), jobs[i].package);
        jobsJson.append(job);
    }
    const QString jobsFile = QDir(dir).filePath(QStringLiteral("jobs.json"));
    writeOrFail(jobsFile, QJsonDocument(jobsJson).toJson());

    QProcess jython;
    jython.setProgram(jythonProgram());
    jython.setArguments({driverScript(), "--classes", stubClassesDir(), "--root", packageRoot(), "--jobs", jobsFile});
    jython.setWorkingDirectory(dir);
    QElapsedTimer timer;
    timer.start();
    jython.start();
    if (!jython.waitForStarted())
        fail(QStringLiteral("cannot start %1: %2").arg(jythonProgram(), jython.errorString()));
    // Output is collected during this wait, so a talkative script does not block on a full pipe.
    // After kill() the second wait lets the process end before the QProcess and the temporary
    // folder go away.
    if (!jython.waitForFinished(m_timeout)) {
        jython.kill();
        jython.waitForFinished();
        fail(QStringLiteral("jython did not finish within %1 ms").arg(m_timeout));
    }
    // Measured from just before the start, and set before the exit code is checked. A run that
    // timed out leaves the earlier value.
    m_lastRun = timer.elapsed();

    // Reading empties the channel, so the text is kept for both failure messages below.
    const QString errors = QString::fromLocal8Bit(jython.readAllStandardError());
    if (jython.exitStatus() != QProcess::NormalExit || jython.exitCode() != 0)
        fail(QStringLiteral("jython failed (exit code %1): %2").arg(jython.exitCode()).arg(errors));

    // Jython may print notices of its own; only the driver's result lines are JSON objects.
    QList<std::optional<JythonScriptResult>> found(jobs.size());
    for (const QByteArray& line : jython.readAllStandardOutput().split('\n')) {
        if (!line.startsWith('{'))
            continue;
        // A line that is no valid JSON gives an empty object, whose index falls back to -1, and is
        // skipped like one with an index out of range. The job it belonged to then fails in the
        // loop below.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const int index = o["index"].toInt(-1);
        if (index >= 0 && index < found.size())
            found[index] = scriptFromJson(o);
    }
    QList<JythonScriptResult> results;
    // One unanswered job fails the whole run, so the returned list always has one result per job.
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (!found[i])
            fail(QStringLiteral("jython gave no result for script %1: %2").arg(i).arg(errors));
        results.append(*found[i]);
    }
    return results;
}
