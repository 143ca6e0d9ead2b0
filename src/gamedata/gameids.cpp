#include "gamedata/gameids.h"

const QList<Lookup>& roleLookups(QuestNames::Role role)
{
    using Role = QuestNames::Role;
    // A quest item window offers only items with a durability, but the game server counts, takes
    // and gives any item of the etcitem table: after the window's own rows, the whole table (the
    // first link of the reward item chain reads it).
    static const QList<Lookup> monster{Lookup::Monster}, questItem{Lookup::QuestItem, Lookup::RewardItem},
        rewardItem{Lookup::RewardItem, Lookup::RewardWeapon, Lookup::RewardArmor}, starter{Lookup::NpcStarter},
        talk{Lookup::NpcTalk}, needed{Lookup::ItemNeeded, Lookup::RewardItem},
        given{Lookup::ItemGiven, Lookup::RewardItem};
    switch (role) {
    case Role::DropMonster:
        return monster;
    case Role::DropItem:
    case Role::RewardQuestItem: // its choices are the quest items the drops took from that window
        return questItem;
    case Role::RewardItem:
        return rewardItem;
    case Role::ExchangeNpc:
        return talk;
    case Role::ExchangeNeeded:
        return needed;
    case Role::ExchangeReward:
        return given;
    case Role::Starter:
        break;
    }
    return starter;
}

bool GameNamesIds::holds(QuestNames::Role role, const QString& id) const
{
    for (const Lookup lookup : roleLookups(role)) {
        if (!m_names->isRead(lookup) || !m_names->asked(lookup, id) || m_names->holds(lookup, id))
            return true;
    }
    return false;
}

QString GameNamesIds::whyNotChecked(QuestNames::Role role) const
{
    // A lookup no id asked for is not read either, and has nothing to tell.
    for (const Lookup lookup : roleLookups(role)) {
        if (!m_names->isRead(lookup) && !m_names->whyNotRead(lookup).isEmpty())
            return m_names->whyNotRead(lookup);
    }
    return {};
}

bool GameNamesIds::asked(QuestNames::Role role, const QString& id) const
{
    for (const Lookup lookup : roleLookups(role)) {
        if (!m_names->asked(lookup, id))
            return false;
    }
    return true;
}

GameNames::IdsByLookup questGameIds(const TQuestDefinition& quest)
{
    GameNames::IdsByLookup ids;
    const QuestNames names(quest);
    for (const QuestNames::Entry& e : names.entries()) {
        bool ok = false;
        const qint64 id = e.id.toLongLong(&ok);
        if (!ok)
            continue;
        for (const Lookup lookup : roleLookups(e.role))
            ids[std::size_t(lookup)].insert(id);
    }
    return ids;
}

bool askedAll(const GameNames::IdsByLookup& asked, const GameNames::IdsByLookup& wanted)
{
    for (std::size_t l = 0; l < wanted.size(); ++l) {
        if (!asked[l].contains(wanted[l]))
            return false;
    }
    return true;
}
