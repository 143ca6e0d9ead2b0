#pragma once

#include "definition.h"

#include <QFlags>

class QCheckBox;
class QLineEdit;
class QWidget;
class TForm1;
struct QuestField;
struct QuestFinding;

// The bridge between the main window's controls and the quest they hold.

// The control that holds one of the quest's own fields; the line edit where a text is typed
// (a spin edit's own), or the check box of a flag.
QWidget* fieldControl(const TForm1& form, const QuestField& field);
QLineEdit* fieldEdit(const TForm1& form, const QuestField& field);
QCheckBox* fieldBox(const TForm1& form, const QuestField& field);

// The quest as the controls show it: data rows only, the grids' entry rows left out.
TQuestDefinition readQuest(const TForm1& form);

enum class QuestPart { Drops = 1, Rewards = 2, Exchanges = 4, Starters = 8 };
Q_DECLARE_FLAGS(QuestParts, QuestPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(QuestParts)

// Shows the quest's own fields (name, ID, level, flags, XP and SP) in their controls, and gives
// the window the quest's texts.
void showQuestFields(TForm1& form, const TQuestDefinition& quest);
// Shows the named tables and the starter list; the quest item choices stay as they are.
void showQuestRows(TForm1& form, const TQuestDefinition& quest, QuestParts parts);

// Shows a quest in the controls as if it had been entered: the quest item choices are the
// ones the "Add" buttons would have appended, none selected. The inputs keep their texts.
void showQuest(TForm1& form, const TQuestDefinition& quest);

// Takes the user to the value a finding names: the field, or the table row and cell.
void showQuestFinding(TForm1& form, const QuestFinding& finding);
