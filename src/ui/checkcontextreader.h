#pragma once

#include "db/gamenames.h"
#include "quest/check/questcheck.h"
#include "ui/questcontrols.h"

#include <QObject>

class TmySQLClient;
class WaitLine;

// What the script check knows beyond the quest in the main window: the packages of the quest
// folder and, while connected, the game database's ids the quest names (read once per
// connection, each id once). A copy of the context is a snapshot its holder owns.
class CheckContextReader : public QObject {
    Q_OBJECT
public:
    CheckContextReader(const QuestControls& controls, TmySQLClient& client, WaitLine& wait, QObject* parent);

    const QuestCheckContext& context() const { return m_context; }
    // The quest folder's packages and the ids, read again.
    const QuestCheckContext& refresh(const QString& questPath);
    void readQuestFolder(const QString& questPath);
    // The ids the quest names that were not read over this connection yet.
    void readGameIds();
    // The same once the running handler is done, without the busy cursor or the wait line.
    void readGameIdsSoon();
    // The connection is gone or goes: its ids go with it.
    void dropGameIds();

signals:
    // Ids read or dropped, another quest folder.
    void changed();

private:
    QuestControls m_controls;
    TmySQLClient& m_client;
    WaitLine& m_wait;
    QuestCheckContext m_context;
    quint64 m_gameIdsConnection = 0;   // the connection m_context.gameIds were read over
    GameNames::IdsByLookup m_askedIds; // the ids they were read for
};
