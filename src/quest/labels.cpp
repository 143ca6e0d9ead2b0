/*
 * Builds the fixed wording for places and entry roles; rowLabel goes through placeLabel, so a row
 * is worded alike from either.
 */
#include "quest/labels.h"

#include "quest/questtexts.h"

QString placeLabel(const QuestPlace& p)
{
    using Area = QuestArea;
    // Text rows count from 1, so row 1 reads kQuestTexts[0]; row 0 must not arrive here.
    if (p.area == Area::Texts)
        return QLatin1String(kQuestTexts[p.row - 1].label);
    if (p.row == 0 && p.area >= Area::Drops) {
        // Row 0 means the whole table. The index is the distance from Drops, so the names must
        // keep QuestArea's order.
        static const char* const tables[] = {"Drops", "Rewards", "Starter NPCs", "Exchanges"};
        return QLatin1String(tables[int(p.area) - int(Area::Drops)]);
    }
    switch (p.area) {
    case Area::Drops:
        return QStringLiteral("Drop row %1").arg(p.row);
    case Area::Rewards:
        return QStringLiteral("Reward row %1").arg(p.row);
    case Area::Starters:
        return QStringLiteral("Starter NPC %1").arg(p.row);
    case Area::Exchanges:
        return QStringLiteral("Exchange row %1").arg(p.row);
    default:
        return QLatin1String(questTextField(p.area)->label);
    }
}

QString rowLabel(QuestNames::Role role, int row)
{
    // place() turns the 0-based row into the 1-based one shown: 1 becomes "Drop row 2".
    QuestNames::Entry entry;
    entry.role = role;
    entry.row = row;
    return placeLabel(entry.place());
}

const char* roleWhat(QuestNames::Role role)
{
    // In the order of QuestNames::Role.
    static constexpr const char* what[] = {"quest item", "monster",     "reward item", "quest item",
                                           "NPC",        "needed item", "reward item", "NPC"};
    // Unchecked index: a new role needs its word at the same position here and in roleGroup.
    return what[int(role)];
}

const char* roleGroup(QuestNames::Role role)
{
    // In the order of QuestNames::Role.
    static constexpr const char* what[] = {"Quest items",   "Monsters",     "Reward items",          "Quest items",
                                           "Exchange NPCs", "Needed items", "Exchange reward items", "Starter NPCs"};
    return what[int(role)];
}

QString quotedValue(const QString& value)
{
    // A null string also counts as empty; blanks alone do not.
    return value.isEmpty() ? QStringLiteral("(empty)") : value;
}
