#pragma once

#include "quest/questtexts.h"

#include <QList>
#include <QString>
#include <QStringList>

// The quest as the main window's controls hold it. Every value is the text as typed;
// only the ID (to check it) and the drop rates (to write them) are ever read as numbers.

struct TDropRow {
    QString Monster;
    QString QuestItem;
    QString DropRate;
    bool operator==(const TDropRow&) const = default;
};

struct TRewardRow {
    QString QuestItem;
    QString QuestItemCount;
    QString RewardItem;
    QString RewardItemCount;
    bool operator==(const TRewardRow&) const = default;
};

struct TExchangeRow {
    QString Npc;
    QString ItemNeeded; // empty when the NPC asks for nothing
    QString ItemNeededCount;
    QString ItemReward;
    QString ItemRewardCount;
    bool operator==(const TExchangeRow&) const = default;
};

// Defaults are those of a freshly opened main window.
struct TQuestDefinition {
    QString Name;
    QString Id;
    QString MinLevel = QStringLiteral("1");
    bool Repeatable = false;
    bool GiveXp = false;
    QString Xp = QStringLiteral("0");
    QString Sp = QStringLiteral("0");
    QList<TDropRow> Drops;
    QList<TRewardRow> Rewards;
    QStringList StarterNpcs;
    QList<TExchangeRow> Exchanges;
    TQuestTexts Texts; // what players read; not shown in the main window
    bool operator==(const TQuestDefinition&) const = default;
};

// The three cutting rules by which a lookup entry "Name ( 123 )" is read back.
QString EntryName(const QString& entry);
QString EntryVariable(const QString& entry);
QString EntryId(const QString& entry);
// The same cuts without copies, in one look at the entry, for code that reads many thousand
// entries: the length of the name before " ( " (-1 without one), and the id as a view into it.
struct EntryCut {
    qsizetype nameLength = -1;
    QStringView id;
};
EntryCut cutEntry(QStringView entry);

// A variable is its name with a to z raised and nothing else: the server's scripts are ASCII,
// and locale rules would change letters the game database spelt otherwise.
inline char16_t raisedLetter(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}
inline bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
// A character of a Python 2 name: an ASCII letter, a digit or "_".
inline bool isWordChar(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A quest name the compile refuses: it would break the script's string literals or the start
// page's link, or lead the quest folder outside the quest path.
bool isRefusedQuestName(const QString& name);
