#pragma once

#include "quest/check/questfinding.h"
#include "quest/definition.h"
#include "quest/script/scriptnames.h"

#include <QList>
#include <QString>

#include <optional>

// What the compile refuses before it writes anything, each rule once: the compile, the check and
// the package reader all read these. Each refusal is a finding as the check tells it: it will not
// load, and the compile refuses it.

// The quest's name, when it is empty or holds a character the compile refuses
// (isRefusedQuestName).
std::optional<QuestFinding> questNameRefusal(const TQuestDefinition& quest);

// Whether the compile takes a quest ID: a whole number of 1 or more. Throws EConvertError for a
// text StrToInt does not read.
bool takesQuestId(const QString& id);
// The quest's ID, when the compile does not take it.
std::optional<QuestFinding> questIdRefusal(const TQuestDefinition& quest);

// The texts the script would take as code (entry ids, counts, level, XP, SP) that are not whole
// numbers, in the order of the window. The compile refuses a quest that has any, before it writes
// anything, showing the first finding's text; the check reports them all.
QList<QuestFinding> questRefusals(const TQuestDefinition& quest);
QList<QuestFinding> questRefusals(const TQuestDefinition& quest, const QuestNames& names);

// Every refusal, in the order the compile meets them: the name's, the ID's, then questRefusals.
QList<QuestFinding> compileRefusals(const TQuestDefinition& quest, const QuestNames& names);
