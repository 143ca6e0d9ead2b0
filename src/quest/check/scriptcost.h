#pragma once

#include "quest/questfields.h"

#include <QList>
#include <QString>

class ScriptPlan;

// What a Java method may hold: Jython compiles the script's top level, and each function, into
// one method each, and refuses the script ("Module or method too large") beyond this.
constexpr int MethodLimit = 65535;
// Bytes of Java code the parts of the script that do not grow with the quest compile to at most in
// Jython 2.7; what each line that grows with it costs stands beside it in scriptlines.h.
struct ScriptCost {
    static constexpr int Base = 600; // imports, the quest class, states and the like; 505 without rows
    static constexpr int FunctionBase = 300;
    // Added to the sum, so that a script is reported a little before Jython refuses it rather
    // than at the last row that still loads.
    static constexpr int MarginPercent = 5;
};

// A part of the script that Jython compiles into one method, and the bytes of code it comes to at
// most, the margin added.
struct ScriptPart {
    QuestArea table; // the table whose rows make it grow
    QString what;    // "with 2 reward rows, its completion check"
    qint64 bytes;
};

// The top level, the completion check, the completion and the NPC talk handler, in that order,
// estimated by counting the lines of the plan by their kind. The class's constructor, 40 bytes a
// function, needs no estimate: what brings a count function costs the others more.
QList<ScriptPart> scriptParts(const ScriptPlan& plan);
