#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Loads quest scripts in the game server's own interpreter, Jython 2.7, against stand-ins of the
// engine's quest classes, and reports what each script registered and what its handlers did.
// All scripts of one run share one Jython start, because Jython takes seconds to start.

// One call of a handler with a stand-in player progress.
struct JythonScenario {
    enum class Handler { OnEvent, OnTalk };

    QString name;
    Handler handler = Handler::OnEvent;
    QString event;           // for OnEvent
    int npc = 0;             // for OnTalk
    QString state = "Start"; // "Start", "Started" or "Completed": the quest state the player is in
    int level = 1;           // the player's level
    QMap<int, qint64> items; // item id -> count the player holds
};

struct JythonScenarioResult {
    QString name;
    QString error; // empty when the handler returned; otherwise the exception's text
    bool returnedNone = true;
    QString returned; // the page the handler returned, when it returned one
    // What the handler did to the player, in order: "setState(Started)", "set('cnt','0')",
    // "takeItems(9001,-1)", "giveItems(9100,1)", "addExpAndSp(5000,300)", "exitQuest(True)", ...
    QStringList calls;
    QString state;           // the player's quest state afterwards
    QMap<int, qint64> items; // what the player holds afterwards
};

struct JythonDrop {
    int monster = 0;
    int item = 0;
    int chance = 0;
    bool operator==(const JythonDrop&) const = default;
};

struct JythonState {
    QString name;
    QList<JythonDrop> drops;
    QList<int> killIds;
    QList<int> talkIds;
};

struct JythonQuest {
    int id = 0;
    QString name;
    QString descr;
    QString initialState;
    QList<int> startNpcs;
    QList<JythonState> states; // in the order the script created them

    // The state of that name, or an empty one when the script created none.
    JythonState state(const QString& stateName) const;
};

struct JythonScriptResult {
    bool loaded = false;
    QString error;             // why it did not load: "SyntaxError: ...", "NameError: ...", ...
    int errorLine = 0;         // the script's line the error points at, 0 when unknown
    QString output;            // what the script printed while loading
    QList<JythonQuest> quests; // quest objects created, also by a script that failed later on
    QList<JythonScenarioResult> scenarios;
};

struct JythonJob {
    QByteArray script;               // the bytes of __init__.py
    QList<JythonScenario> scenarios; // run against the first quest object the script creates
    // When given, the folder holding __init__.py is named so and imported by that name, the way
    // the game server imports a quest folder; otherwise the script is loaded from its file.
    QString package;
};

class JythonRunner {
public:
    // Uses the interpreter, stub classes and driver found when the build was configured.
    JythonRunner();

    // Empty when the build found no Jython or no Java compiler for the stub classes.
    static QString jythonProgram();
    static QString stubClassesDir();
    static QString driverScript();
    static QString packageRoot();
    // Why runs cannot happen here, or empty when they can.
    static QString unavailableReason();

    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    // Where the scripts are written; kept after the run. A temporary folder is used when unset.
    void setWorkDir(const QString& dir) { m_workDir = dir; }

    // Runs all jobs in one Jython start and returns one result per job, in order. Throws
    // std::runtime_error when Jython cannot be run or answers something unreadable.
    QList<JythonScriptResult> run(const QList<JythonJob>& jobs) const;

    // How long the last run's interpreter ran, in milliseconds.
    qint64 lastRunMilliseconds() const { return m_lastRun; }

private:
    int m_timeout = 120000;
    QString m_workDir;
    mutable qint64 m_lastRun = 0;
};
