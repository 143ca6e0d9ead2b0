#include "cli/checkcommand.h"

#include "db/mysqlclient.h"
#include "gamedata/gameids.h"
#include "settings/settings.h"

CheckCommand::CheckCommand(QIODevice& out, QIODevice& err)
    : DraftCommand(out, err, QStringLiteral("Checks a quest draft."))
{
}

// The game database the settings name, read for the check's ids; null, after saying why on err,
// when the settings name one that cannot be reached, and silently when they name none.
std::shared_ptr<const GameIds> CheckCommand::gameDatabaseIds(const TSettings& settings, const TQuestDefinition& quest)
{
    if (settings.hostname.isEmpty())
        return nullptr;
    TmySQLClient* connection = connectToGameDatabase(settings);
    if (!connection) {
        printLine(err(), QStringLiteral("The ids were not checked against the game database: ") + connectFailure());
        return nullptr;
    }
    // Only the rows of the ids the quest names, not whole tables.
    return std::make_shared<GameNamesIds>(std::make_shared<const GameNames>(*connection, questGameIds(quest)));
}

int CheckCommand::run(const QStringList& arguments)
{
    TQuestDefinition quest;
    if (!readCommandLine(arguments, QStringLiteral("check"), quest))
        return NotOpened;
    QuestCheckContext context;
    TSettings settings;
    const QString why = readSettings(settings);
    if (!why.isEmpty()) {
        printLine(err(), why);
        return NotOpened;
    }
    context.questPath = m_hasPath ? m_path : settings.path;
    std::shared_ptr<const GameIds> ids = gameDatabaseIds(settings, quest);
    context.folderQuests = folderQuests(context.questPath);
    context.gameIds = std::move(ids);
    const QList<QuestFinding> findings = questCheck(quest, m_separator, context);
    printFindings(findings, out());
    // Said as the connection's failure is: ids missing there would go unreported otherwise.
    for (const QString& line : gameIdsNotChecked(quest, context))
        printLine(err(), line);
    return findings.isEmpty() ? Ok : Failed;
}
