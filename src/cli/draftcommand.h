#pragma once

#include "cli/command.h"

#include "quest/check/questcheck.h"
#include "quest/definition.h"

class QCommandLineParser;

// What compile and check share: "SUBCOMMAND DRAFT.json [options]", the draft read, the quest
// folder's packages and the findings told.
class DraftCommand : public Command {
public:
    DraftCommand(QIODevice& out, QIODevice& err, const QString& description);

protected:
    // Reads the command line and the draft; false after saying why not.
    bool readCommandLine(const QStringList& arguments, const QString& command, TQuestDefinition& quest);
    // The subcommand's own options, after --decimal-separator, --path and --config, and read
    // once those are; false after saying why a value is not taken.
    virtual void addOwnOptions(QCommandLineParser&) {}
    virtual bool readOwnOptions(const QCommandLineParser&) { return true; }

    // The packages of the quest folder, for the check to meet the quest's ID; none when it
    // cannot be read.
    static QList<FolderQuest> folderQuests(const QString& path);
    static void printFindings(const QList<QuestFinding>& findings, QTextStream& to);

    QChar m_separator;
    QString m_path; // --path
    bool m_hasPath = false;

private:
    bool loadDraft(TQuestDefinition& quest);

    QString m_description;
};
