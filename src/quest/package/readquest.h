#pragma once

#include "quest/definition.h"
#include "quest/script/scriptnames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A quest read from its script.
struct ReadQuest {
    // One entry of the quest, where it stands, and whether the script holds its id.
    struct Entry {
        QuestNames::Role role;
        int row;
        bool idRead; // false: the script does not keep it, and another stands in for it
    };

    TQuestDefinition quest;
    QString generator; // the version text of the script's first generator line, "0.43 Beta"
    // What the script does not keep, each with the value taken in its place, and where the
    // package compiled again would differ from what it is (another version's lines, a folder of
    // another name). One sentence each.
    QStringList notes;
    QList<Entry> entries;   // in the order of the script's names (QuestNames)
    QByteArray script;      // the script this quest compiles to, as this version writes it
    QChar decimalSeparator; // of the drop rates' texts
};
