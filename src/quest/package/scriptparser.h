#pragma once

#include "quest/definition.h"

#include <QByteArrayView>
#include <QList>

// A quest script taken apart as the inverse of the script writer's lines: what each line says,
// as it says it, and where. Nothing is checked beyond the lines' shape; the reader compiles what
// it rebuilds again and compares.

// A script's lines without their CR LF. A line that does not end in CR LF is the last one kept:
// no line Orvane writes ends otherwise, so nothing from there on can fit.
struct ScriptLines {
    QList<QByteArrayView> lines;
    int unended = -1; // the index of that line, or -1

    explicit ScriptLines(QByteArrayView bytes)
    {
        lines.reserve(bytes.size() / 24 + 16); // scripts' lines are some thirty bytes long
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype end = bytes.indexOf('\n', at);
            if (end < 0 || end == at || bytes[end - 1] != '\r') {
                unended = int(lines.size());
                lines.append(bytes.sliced(at, (end < 0 ? bytes.size() : end) - at));
                return;
            }
            lines.append(bytes.sliced(at, end - 1 - at));
            // Python ends a line at a lone CR too: what follows one would run as a line of its own.
            if (lines.back().contains('\r')) {
                unended = int(lines.size()) - 1;
                return;
            }
            at = end + 1;
        }
    }
    bool fits(int index) const { return index < lines.size() && index != unended; }
};

// The version text of a generator line: short, and only letters, digits, blanks and . - + ~ _,
// so that the line can hold no code, no coding declaration (which needs ":" or "="), no byte
// outside ASCII and nothing a terminal would act on.
bool isVersionText(QByteArrayView text);

// Thrown at the first line that does not fit: its index.
struct Mismatch {
    int index;
};

// What the script says, as it says it: the inverse of the script writer's lines.
struct ParsedScript {
    struct Binding {
        QByteArrayView name, value;
        int line;
    };
    struct Count {
        QByteArrayView id, variable;
        int line;
    };
    struct Reward {
        QByteArrayView questItem, item, count;
        int giveLine;
    };
    struct Condition {
        QByteArrayView id, count;
    };
    struct Exchange {
        QByteArrayView npc, needed, neededCount, reward, rewardCount;
        bool hasNeeded = false;
        int npcLine = 0, neededLine = 0, rewardLine = 0;
    };
    struct Drop {
        QByteArrayView monster, item;
        int line;
    };
    struct Id {
        QByteArrayView id;
        int line;
    };

    QByteArrayView version, closingVersion;
    QByteArrayView name;
    int nameLine = 0;
    QList<Binding> bindings;
    QList<Count> counts;
    QList<Reward> rewards;
    bool giveXp = false;
    QByteArrayView xp, sp;
    int xpLine = 0;
    bool repeatable = false;
    QList<Condition> conditions;
    int checkLine = 0;
    bool oldApostrophes = false;
    TQuestTexts texts; // the four the script returns; the pages' are read from the pages
    QByteArrayView level;
    int levelLine = 0;
    QList<Exchange> exchanges;
    QByteArrayView id;
    int questLine = 0;
    QList<Id> starters;
    QList<Drop> drops;
    QList<QByteArrayView> talks;
};

// Takes the script's lines apart; throws Mismatch at the first line that does not fit.
ParsedScript parseScript(const ScriptLines& lines);
