#pragma once

#include "ui/grideditor.h"

#include <QStringList>

// The main window's three quest tables as their editors know them: each column's heading, width
// and input field, and what the table does on its own.
struct QuestColumns {
    static const GridEditorDefinition Drops;
    static const GridEditorDefinition Rewards;
    static const GridEditorDefinition Exchanges;

    // A table's headings, in column order.
    static QStringList headings(const GridEditorDefinition& table);
};
