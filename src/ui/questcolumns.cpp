#include "ui/questcolumns.h"

namespace {

// The three quest tables: heading and width of each column, its input field, what the field
// shows after "Add" and "Modify", and whether "Add" needs it filled.
// clang-format off
const GridEditorColumn DropColumns[] = {
//   heading          width input        reset    required
    {"Quest Mob ID",   198, "Edit2",     nullptr, true},
    {"Quest Item ID",  195, "Edit3",     nullptr, true},
    {"Drop Rate %",    107, "Edit1",     "1",     false},
};
// "0" lies below the quantities' minimum and stays shown until an arrow or an edit moves it.
const GridEditorColumn RewardColumns[] = {
    {"Quest Item ID",  203, "ComboBox4", nullptr, false},
    {"Quantity",        51, "SpinEdit3", "0",     false},
    {"Reward Item ID", 197, "Edit4",     nullptr, true},
    {"Quantity",        45, "SpinEdit2", "0",     false},
};
const GridEditorColumn ExchangeColumns[] = {
    {"NPC ID",         139, "Edit6",     nullptr, true},
    {"Item Needed",    139, "Edit7",     nullptr, false},
    {"Quantity",        44, "SpinEdit6", "1",     false},
    {"Item Reward",    129, "Edit8",     nullptr, true},
    {"Quantity",        43, "SpinEdit7", "1",     false},
};
// clang-format on

} // namespace

// clang-format off
//                                            grid           columns          resize columns, rows  choice column
const GridEditorDefinition QuestColumns::Drops     = {"StringGrid1", DropColumns,     true,  true,  1};
const GridEditorDefinition QuestColumns::Rewards   = {"StringGrid2", RewardColumns,   true,  false, -1};
const GridEditorDefinition QuestColumns::Exchanges = {"StringGrid3", ExchangeColumns, false, false, 3};
// clang-format on

QStringList QuestColumns::headings(const GridEditorDefinition& table)
{
    QStringList texts;
    for (const GridEditorColumn& c : table.columns)
        texts << QLatin1String(c.heading);
    return texts;
}
