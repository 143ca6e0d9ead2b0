#pragma once

// Quests drawn at random from small pools, so that what makes reading a script back hard comes
// up often: entries and ids shared between rows and roles, names that need cleaning or that meet
// after it, names equal but for letter case, second drop rows of one quest item, exchanges with
// and without a needed item, signed numbers, hexadecimal and signed quest IDs. Every quest drawn
// is one the compile writes: its counts are plain signed decimal numbers, its ids plain unsigned
// ones.

#include "quest/definition.h"

#include <QRandomGenerator>
#include <QStringList>

class RandomQuest {
public:
    // Up to maxRows drop rows, two thirds as many rewards and exchanges, half as many starters.
    explicit RandomQuest(quint32 seed, int maxRows = 6) : m_random(seed), m_maxRows(maxRows) {}

    TQuestDefinition next(QChar separator)
    {
        TQuestDefinition q;
        q.Name = pick({"ToadHunt", "Empty Quest", QString::fromUtf8("Krötenjagd"), QString::fromUtf8("Crapaudière"),
                       " Spaced Out ", "Old Pell's Errand", "a,b (st) >= 1", QString::fromUtf8("Пруд")});
        q.Id = pick({"650", "$1F", "0x1F", "+650", " 42", "x7", "2147483647"});
        q.MinLevel = pick({"1", "12", "-3", "+5", "0"});
        q.Repeatable = chance(2);
        q.GiveXp = chance(2);
        // Left as typed when Give XP is off: the script keeps none of it.
        q.Xp = q.GiveXp ? pick({"5000", "-1", "+7", "0"}) : pick({"0", "5000", "x", ""});
        q.Sp = q.GiveXp ? pick({"300", "-2", "0"}) : pick({"0", "12", "?"});

        QStringList questItems;
        const int drops = bounded(m_maxRows + 1);
        for (int r = 0; r < drops; ++r) {
            TDropRow row{monster(), item(), rate(separator)};
            questItems.append(row.QuestItem);
            q.Drops.append(row);
        }
        const int exchanges = bounded(m_maxRows * 2 / 3 + 1);
        for (int r = 0; r < exchanges; ++r) {
            TExchangeRow row;
            row.Npc = npc();
            if (chance(3)) {
                row.ItemNeededCount = pick({"1", "0", "", "x"}); // kept by nothing
            } else {
                row.ItemNeeded = chance(2) && !questItems.isEmpty() ? pick(questItems) : item();
                row.ItemNeededCount = count();
            }
            row.ItemReward = item();
            row.ItemRewardCount = count();
            questItems.append(row.ItemReward);
            q.Exchanges.append(row);
        }
        const int rewards = bounded(m_maxRows * 2 / 3 + 1);
        for (int r = 0; r < rewards; ++r) {
            const QString questItem = chance(4) || questItems.isEmpty() ? item() : pick(questItems);
            q.Rewards.append({questItem, count(), chance(3) ? npc() : item(), count()});
        }
        const int starters = bounded(m_maxRows / 2 + 1);
        for (int i = 0; i < starters; ++i)
            q.StarterNpcs.append(chance(3) && !q.Exchanges.isEmpty() ? q.Exchanges[bounded(exchanges)].Npc : npc());
        return q;
    }

private:
    int bounded(int n) { return int(m_random.bounded(n)); }
    bool chance(int oneIn) { return bounded(oneIn) == 0; }
    QString pick(const QStringList& from) { return from[bounded(int(from.size()))]; }

    QString entry(const QStringList& names, const QStringList& ids)
    {
        const QString name = pick(names);
        const QString id = pick(ids);
        // Now and then the same name in another letter case.
        return (chance(6) ? name.toLower() : name) + QStringLiteral(" ( ") + id + QStringLiteral(" )");
    }
    QString monster()
    {
        return entry({"Marsh Toad", "Giant_Toad", "Toad", "2-Headed Bat", QString::fromUtf8("Bät"), "Bat", "B T", "",
                      "TOAD_SKIN_DROP", "print"},
                     {"70001", "70002", "9001", "5", "170001"});
    }
    QString item()
    {
        return entry({"Toad_Skin", "Toad Skin", "Mage's Orb", "Mage_s Orb", "Mage_S_Orb",
                      QString::fromUtf8("Crapaudière"), "Toad", "Toad_Skin_DROP", "_", "Old_Map"},
                     {"9001", "9002", "9003", "8001", "5", "70002", "19001"});
    }
    QString npc()
    {
        return entry({"Old Pell's Stall", "Old_Pell_s_Stall", "Elder_Mira", "Hermit Olek", "Toad", "Old Pell`s Stall"},
                     {"30501", "30502", "30506", "9001", "1"});
    }
    QString count() { return pick({"1", "10", "500", "-1", "+3", "0"}); }
    QString rate(QChar separator)
    {
        const QString rate =
            pick({"35,5", "50", "0,0001", "-2", "100", " 12,25 ", "1e2", "3,50", "0", "150", "-0,5", "12,34567"});
        return QString(rate).replace(QLatin1Char(','), separator);
    }

    QRandomGenerator m_random;
    int m_maxRows;
};
