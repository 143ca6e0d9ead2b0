#pragma once

#include "definition.h"

class TForm1;
struct QuestFinding;

// The bridge between the main window's controls and the quest they hold.

// The quest as the controls show it: data rows only, the grids' entry rows left out.
TQuestDefinition readQuest(const TForm1& form);

// Shows a quest in the controls as if it had been entered: the quest item choices are the
// ones the "Add" buttons would have appended, none selected. The inputs keep their texts.
void showQuest(TForm1& form, const TQuestDefinition& quest);

// Takes the user to the value a finding names: the field, or the table row and cell.
void showQuestFinding(TForm1& form, const QuestFinding& finding);
