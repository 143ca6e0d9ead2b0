#pragma once

#include "quest/questfields.h"

#include <QString>

// What the game server's Jython would make of a quest, told before the server starts: the
// script writer copies every text through as typed, so a name or a number that is not valid
// Python compiles fine and only fails when the server loads the quest.
struct QuestFinding {
    enum class Severity {
        WillNotLoad,   // the server cannot load the script (or the compile refuses the quest)
        WillMisbehave, // it loads, but a handler fails or does something else than the quest says
    };
    // Where the value sits: a field of the window, or a cell of one of its tables.
    using Area = QuestArea;

    Severity severity = Severity::WillNotLoad;
    Area area = Area::Name;
    int row = 0;             // 1-based data row of a table; 0 for a field
    int column = -1;         // grid column of a table (0 for the starter list); -1 for a field
    QString text;            // names the field and the value: "Drop row 2: variable name MAGE'S_ORB is ..."
    bool refused = false;    // the compile refuses the quest for it and writes nothing
    bool otherQuest = false; // another package of the quest folder has this quest's ID

    bool operator==(const QuestFinding&) const = default;
};
