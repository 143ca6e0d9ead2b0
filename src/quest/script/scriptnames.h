#pragma once

#include "quest/definition.h"
#include "quest/questfields.h"

#include <QList>
#include <QString>

// The entries of a quest as the script names them, each cut once, in the order the script's
// variable part meets them: each drop row's quest item and monster, each reward row's reward
// item and quest item, each exchange row's NPC, needed item (when there is one) and reward
// item, then the starter NPCs.
//
// A name EntryVariable gives that Python 2 accepts is the variable as it is, so scripts that
// load keep their bytes. Any other is cleaned: each character other than an ASCII letter, a
// digit or "_" becomes "_", and a name that would be empty, start with a digit or be a keyword
// gets a leading "_". A cleaned name that another id holds already gets "_" and its own id
// appended (and more "_" while still taken), so two entries never share a variable because of
// the cleaning.
class QuestNames {
public:
    enum class Role {
        DropItem,
        DropMonster,
        RewardItem,
        RewardQuestItem,
        ExchangeNpc,
        ExchangeNeeded,
        ExchangeReward,
        Starter
    };
    struct Entry {
        Role role = Role::DropItem;
        int row = 0;                   // in its table, from 0 (the starter list's index)
        const QString* text = nullptr; // null for an exchange that needs no item
        qsizetype nameLength = -1;     // as cutEntry gives it
        QStringView id;
        QString key;      // the id case-folded: ids meet without regard to letter case
        QString variable; // the variable's name in the script
        // Where the entry sits in the window.
        QuestPlace place() const;
    };

    // The quest's texts must outlive the names.
    explicit QuestNames(const TQuestDefinition& quest);

    const QList<Entry>& entries() const { return m_entries; }
    const Entry& dropItem(qsizetype row) const { return at(Role::DropItem, row); }
    const Entry& dropMonster(qsizetype row) const { return at(Role::DropMonster, row); }
    const Entry& rewardItem(qsizetype row) const { return at(Role::RewardItem, row); }
    const Entry& rewardQuestItem(qsizetype row) const { return at(Role::RewardQuestItem, row); }
    const Entry& exchangeNpc(qsizetype row) const { return at(Role::ExchangeNpc, row); }
    // An entry without text when the row needs no item.
    const Entry& exchangeNeeded(qsizetype row) const { return at(Role::ExchangeNeeded, row); }
    const Entry& exchangeReward(qsizetype row) const { return at(Role::ExchangeReward, row); }
    const Entry& starter(qsizetype i) const { return at(Role::Starter, i); }
    // The index in entries() of the entry of a role and row; -1 for an exchange that needs no item.
    int indexOf(Role role, qsizetype row) const { return m_index[int(role)][row]; }

private:
    const Entry& at(Role role, qsizetype row) const;
    void add(Role role, int row, const QString& text);
    void clean();

    QList<Entry> m_entries;
    QList<int> m_index[int(Role::Starter) + 1];
};

bool isPythonIdentifier(const QString& name);
bool isPythonKeyword(const QString& word);

// Every character but ASCII letters, digits and "_" as "_", with a leading "_" where needed.
QString cleanedIdentifier(const QString& name);

// The text of an entry's cell in the quest.
QString& entryText(TQuestDefinition& quest, QuestNames::Role role, int row);
