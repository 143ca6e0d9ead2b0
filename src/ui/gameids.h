#pragma once

#include "gamenames.h"
#include "questcheck.h"

#include <QList>

#include <memory>

// The lookups whose selection window offers an entry of a role, the window the main window's
// "L" or "List" button beside that entry opens: one, or for a reward item the three links of the
// reward item chain; for a quest item, after its window's lookup, the whole etcitem table (the
// chain's first link), since the game server handles any item of it. The import names entries
// by the first of them that holds the id, and the check finds ids missing by these alone.
const QList<Lookup>& roleLookups(QuestNames::Role role);

// The game database's ids as the script check asks for them, from what GameNames read over a
// connection: an id counts as held when one of its role's lookups brings it, and also when such a
// lookup could not be read, which says nothing of the game database.
class GameNamesIds : public GameIds {
public:
    explicit GameNamesIds(std::shared_ptr<const GameNames> names) : m_names(std::move(names)) {}
    bool holds(QuestNames::Role role, const QString& id) const override;
    // The first of the role's lookups that could not be read, and why.
    QString whyNotChecked(QuestNames::Role role) const override;

private:
    std::shared_ptr<const GameNames> m_names;
};
