#include "gameids.h"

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
        if (!m_names->isRead(lookup) || m_names->holds(lookup, id))
            return true;
    }
    return false;
}

QString GameNamesIds::whyNotChecked(QuestNames::Role role) const
{
    for (const Lookup lookup : roleLookups(role)) {
        if (!m_names->isRead(lookup))
            return m_names->whyNotRead(lookup);
    }
    return {};
}
