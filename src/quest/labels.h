#pragma once

#include "quest/questfields.h"
#include "quest/script/scriptnames.h"

#include <QString>

// The words findings, refusals and notes name a place of the quest and an entry by, each once.

// The label of a place: a field's ("Quest ID"), a text's, a table's as a whole ("Drops") or a
// row's ("Drop row 2", from the place's 1-based row).
QString placeLabel(const QuestPlace& place);

// The label of an entry's row ("Drop row 2", from its row counted from 0).
QString rowLabel(QuestNames::Role role, int row);

// What an entry of a role is, as a sentence names it: "quest item", "monster", "reward item",
// "NPC", "needed item".
const char* roleWhat(QuestNames::Role role);

// The entries of a role all together, as a heading names them: "Quest items", "Monsters",
// "Exchange reward items".
const char* roleGroup(QuestNames::Role role);

// A value as a finding shows it: "(empty)" for an empty one.
QString quotedValue(const QString& value);
