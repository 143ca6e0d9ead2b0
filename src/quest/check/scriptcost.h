#pragma once

#include "quest/questfields.h"

#include <QList>
#include <QString>

class ScriptPlan;

// What a Java method may hold: Jython compiles the script's top level, and each function, into
// one method each, and refuses the script ("Module or method too large") beyond this.
constexpr int MethodLimit = 65535;
// Bytes of Java code a line of each kind compiles to at most in Jython 2.7, read off the compiled
// classes: every name and number a wide constant load (the constant pool is past 256 entries),
// quantities as wide as Python longs (wider than the ints they are held to), and in the if/elif
// and "and" chains the wide jumps a method beyond 32 KB needs.
struct ScriptCost {
    static constexpr int Base = 600;         // imports, the quest class, states and the like; 505 without rows
    static constexpr int Binding = 24;       // NAME = 123
    static constexpr int CountFunction = 38; // def getCount_123(st) : ...
    static constexpr int QuestDrop = 46;     // STARTED.addQuestDrop(A,B,C)
    static constexpr int Registration = 32;  // addKillId, addStartNpc, addTalkId
    static constexpr int FunctionBase = 300;
    static constexpr int CheckTerm = 43;        // getCount_123(st) >= 5 in check()
    static constexpr int Reward = 70;           // takeItems and giveItems in completed()
    static constexpr int ExchangeNeeding = 160; // elif npcid == X : if ... >= n : takeItems, giveItems
    static constexpr int Exchange = 72;         // one that asks for nothing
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
