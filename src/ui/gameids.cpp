#include "gameids.h"

#include <vector>

bool GameNamesIds::holds(Kind kind, const QString& id) const
{
    // The lookups whose statements read the tables an entry of each kind comes from: rewards from
    // three tables; quest items from the whole item table, since which of its items count as
    // quest items (their durability) means nothing to the server.
    static const std::vector<Lookup> byKind[] = {
        {Lookup::Monster},
        {Lookup::RewardItem},
        {Lookup::RewardItem, Lookup::RewardWeapon, Lookup::RewardArmor},
        {Lookup::NpcStarter},
    };
    for (const Lookup lookup : byKind[int(kind)]) {
        if (!m_names->isRead(lookup) || m_names->holds(lookup, id))
            return true;
    }
    return false;
}
