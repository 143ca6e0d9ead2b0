#pragma once

#include "gamenames.h"
#include "questcheck.h"

#include <memory>

// The game database's ids as the script check asks for them, from what GameNames read over a
// connection: an id counts as held when a lookup of its kind brings it, and also when that
// lookup could not be read, which says nothing of the game database.
class GameNamesIds : public GameIds {
public:
    explicit GameNamesIds(std::shared_ptr<const GameNames> names) : m_names(std::move(names)) {}
    bool holds(Kind kind, const QString& id) const override;

private:
    std::shared_ptr<const GameNames> m_names;
};
