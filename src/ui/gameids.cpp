#include "gameids.h"

const QList<Lookup>& roleLookups(QuestNames::Role role)
{
    using Role = QuestNames::Role;
    static const QList<Lookup> monster{Lookup::Monster}, questItem{Lookup::QuestItem},
        rewardItem{Lookup::RewardItem, Lookup::RewardWeapon, Lookup::RewardArmor}, starter{Lookup::NpcStarter},
        talk{Lookup::NpcTalk}, needed{Lookup::ItemNeeded}, given{Lookup::ItemGiven};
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
