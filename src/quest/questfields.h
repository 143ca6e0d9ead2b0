#pragma once

#include "quest/definition.h"

// Where a value of the quest sits in the main window: one of its own fields, or a table; or,
// last, one of the quest's texts in the texts window (row: its place in kQuestTexts, from 1).
// Findings are told in this order.
enum class QuestArea { Name, Id, MinLevel, Xp, Sp, Drops, Rewards, Starters, Exchanges, Texts };

// A place in the window: a field (row 0, column -1), a table as a whole (row 0), or a cell of a
// table (1-based data row, grid column; the starter list has column 0).
struct QuestPlace {
    QuestArea area = QuestArea::Name;
    int row = 0;
    int column = -1;
};

// The quest's own fields, each once: the control of the main window that holds it (by object
// name), the field of the quest, and the label that findings and undo steps name it by, the
// one the window shows. A field is a text or a flag.
struct QuestField {
    QuestArea area; // flags have no findings: Name for them, unused
    const char* control;
    const char* label;
    QString TQuestDefinition::*text;
    bool TQuestDefinition::*flag;
};

// clang-format off
inline constexpr QuestField kQuestFields[] = {
//   area                 control         label           text                        flag
    {QuestArea::Name,     "LabeledEdit1", "Quest name",   &TQuestDefinition::Name,     nullptr},
    {QuestArea::Id,       "LabeledEdit2", "Quest ID",     &TQuestDefinition::Id,       nullptr},
    {QuestArea::MinLevel, "SpinEdit1",    "Player Level", &TQuestDefinition::MinLevel, nullptr},
    {QuestArea::Name,     "CheckBox1",    "Repetable",    nullptr,                     &TQuestDefinition::Repeatable},
    {QuestArea::Name,     "CheckBox2",    "Give XP",      nullptr,                     &TQuestDefinition::GiveXp},
    {QuestArea::Xp,       "SpinEdit4",    "XP amount",    &TQuestDefinition::Xp,       nullptr},
    {QuestArea::Sp,       "SpinEdit5",    "SP amount",    &TQuestDefinition::Sp,       nullptr},
};
// clang-format on

// The text field of an area of the quest's own, or nullptr for a table.
const QuestField* questTextField(QuestArea area);
