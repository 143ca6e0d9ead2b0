#pragma once

#include "db/gamenames.h"
#include "quest/check/questcheck.h"

#include <QList>

#include <memory>

// The lookups whose selection window offers an entry of a role, the window the main window's
// "L" or "List" button beside that entry opens: one, or for a reward item the three links of the
// reward item chain; for a quest item, after its window's lookup, the whole etcitem table (the
// chain's first link), since the game server handles any item of it. The import names entries
// by the first of them that holds the id, and the check finds ids missing by these alone.
const QList<Lookup>& roleLookups(QuestNames::Role role);

// The ids a quest's entries name (those that are whole numbers), by the lookups that hold each
// entry's role: what the check asks the game database for.
GameNames::IdsByLookup questGameIds(const TQuestDefinition& quest);
// Whether every id wanted is among those asked.
bool askedAll(const GameNames::IdsByLookup& asked, const GameNames::IdsByLookup& wanted);

// The game database's ids as the script check asks for them, from what GameNames read over a
// connection: an id counts as held when one of its role's lookups brings it, and also when such a
// lookup could not be read, which says nothing of the game database.
class GameNamesIds : public GameIds {
public:
    explicit GameNamesIds(std::shared_ptr<const GameNames> names) : m_names(std::move(names)) {}
    // An id its lookups were not asked for counts as held too: it was not checked.
    bool holds(QuestNames::Role role, const QString& id) const override;
    // Why the first of the role's lookups that failed could not be read.
    QString whyNotChecked(QuestNames::Role role) const override;
    bool asked(QuestNames::Role role, const QString& id) const override;
    const GameNames& names() const { return *m_names; }

private:
    std::shared_ptr<const GameNames> m_names;
};
