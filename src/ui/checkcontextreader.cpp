#include "ui/checkcontextreader.h"

#include "base/errors.h"
#include "db/mysqlclient.h"
#include "gamedata/gameids.h"
#include "quest/package/questfolder.h"
#include "ui/waitline.h"

#include <QFileInfo>
#include <QTimer>

#include <memory>
#include <utility>

CheckContextReader::CheckContextReader(const QuestControls& controls, TmySQLClient& client, WaitLine& wait,
                                       QObject* parent)
    : QObject(parent), m_controls(controls), m_client(client), m_wait(wait)
{
}

void CheckContextReader::readQuestFolder(const QString& questPath)
{
    m_context.questPath = questPath;
    m_context.folderQuests.clear();
    if (!questPath.isEmpty() && QFileInfo(questPath).isDir()) {
        try {
            // Every package, the quest's own folder's too: the preview keeps this list while the
            // quest is renamed, so the check passes over the folder of the name it has then.
            m_context.folderQuests = questFolderIds(questPath);
        } catch (const OrvaneError&) {
            // A quest folder that cannot be read has no packages to meet.
        }
    }
    emit changed();
}

const QuestCheckContext& CheckContextReader::refresh(const QString& questPath)
{
    readQuestFolder(questPath);
    readGameIds();
    return m_context;
}

void CheckContextReader::readGameIds()
{
    // A lookup or a connect is out (this runs in a handler while it waits): the ids read so far stand.
    if (m_client.Busy())
        return;
    if (!m_client.Connected()) {
        dropGameIds();
        return;
    }
    const quint64 connection = m_client.ConnectionNumber();
    GameNames::IdsByLookup wanted = questGameIds(readQuest(m_controls));
    const bool sameConnection = m_context.gameIds && m_gameIdsConnection == connection;
    if (sameConnection && askedAll(m_askedIds, wanted))
        return;
    // The ids asked before stay asked: the quest may name them again after an undo.
    if (sameConnection) {
        for (std::size_t l = 0; l < wanted.size(); ++l)
            wanted[l].unite(m_askedIds[l]);
    }
    m_wait.setWaitingFor(QStringLiteral("Reading the quest's ids from the game database\u2026"));
    auto names = std::make_shared<const GameNames>(m_client, wanted);
    m_wait.setWaitingFor(QString());
    // Cancelled or lost halfway, or read meanwhile by a handler that ran while it waited.
    if (!m_client.Connected() || m_client.ConnectionNumber() != connection)
        return;
    // A new snapshot: whoever holds the one before keeps reading it until it lets go.
    m_context.gameIds = std::make_shared<const GameNamesIds>(std::move(names));
    m_gameIdsConnection = connection;
    m_askedIds = wanted;
    emit changed();
}

void CheckContextReader::readGameIdsSoon()
{
    // After the handler that changed the quest, never inside it.
    QTimer::singleShot(0, this, [this] {
        if (!m_client.Connected() || m_client.Busy())
            return;
        // Read behind the operator's back: no busy cursor or wait line while they type.
        m_wait.setQuiet(true);
        readGameIds();
        m_wait.setQuiet(false);
    });
}

void CheckContextReader::dropGameIds()
{
    m_askedIds = {};
    if (!m_context.gameIds)
        return;
    m_context.gameIds.reset();
    emit changed();
}
