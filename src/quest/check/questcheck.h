#pragma once

#include "quest/check/questfinding.h"
#include "quest/check/refusals.h"
#include "quest/definition.h"
#include "quest/script/scriptnames.h"

#include <QList>
#include <QString>

#include <memory>

class ScriptPlan;

// Which ids the game database holds for each kind of entry: those the selection window of the
// entry's lookup offers, the rows of that lookup's statements.
class GameIds {
public:
    virtual ~GameIds() = default;
    virtual bool holds(QuestNames::Role role, const QString& id) const = 0;
    // Why the ids of a role could not be checked (a statement refused or lost, rows without the
    // id); empty when they were. holds() is true for every id of such a role.
    virtual QString whyNotChecked(QuestNames::Role role) const
    {
        Q_UNUSED(role);
        return {};
    }
    // Whether the game database was asked about this id yet; one not asked is held, unchecked.
    virtual bool asked(QuestNames::Role role, const QString& id) const
    {
        Q_UNUSED(role);
        Q_UNUSED(id);
        return true;
    }
};

// A package in the quest folder, as far as the check needs it.
struct FolderQuest {
    QString folder; // the folder's name in the quest folder
    QString id;     // the quest ID as its script writes it; empty when it has no quest line
    QString name;
    bool compiledClass = false; // a compiled __init__$py.class lies beside the script
};

// What the check may know beyond the quest: the game database's ids (null: ids are not checked
// against it) and the packages in the quest folder (with the folder's path; empty: not known).
// The folder the quest's name gives is its own and never meets its ID, so the list may hold it.
// A copy is a snapshot: the ids it holds stay readable while it lives, whoever reads them anew.
struct QuestCheckContext {
    std::shared_ptr<const GameIds> gameIds;
    QString questPath;
    QList<FolderQuest> folderQuests;
};

// Checks exactly the lines the script writer writes for this quest: both read its plan. Pure, and
// linear in the rows. Findings come in the order of the window: name, ID, level, XP, SP, then the
// drop, reward, starter and exchange rows, and for each row its columns left to right.
QList<QuestFinding> questCheck(const TQuestDefinition& quest, QChar decimalSeparator);
QList<QuestFinding> questCheck(const TQuestDefinition& quest, QChar decimalSeparator, const QuestCheckContext& context);
// The same, of a plan made already: the one the compile then writes.
QList<QuestFinding> questCheck(const ScriptPlan& plan, const QuestCheckContext& context);

// The roles of the quest's entries whose ids the context's game database could not check, one
// line each with why: "Reward items were not checked against the game database: SELECT command
// denied …". Empty without game database ids, and when every role the quest has was checked.
QStringList gameIdsNotChecked(const TQuestDefinition& quest, const QuestCheckContext& context);

// "will not load: TEXT" or "will misbehave: TEXT", the form the command line prints.
QString questFindingLine(const QuestFinding& finding);

bool hasWillNotLoad(const QList<QuestFinding>& findings);

// The question the window asks before it writes a quest the server will not load, or one whose ID
// another package of the quest folder has: those findings, one a line. Empty when there are none,
// and when the compile refuses the quest anyway (it then says why itself).
QString compileQuestion(const QList<QuestFinding>& findings);
