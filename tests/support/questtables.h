#pragma once

#include "ui/grideditor.h"
#include "ui/questgen.h"
#include "ui/stringgrid.h"

#include <QPushButton>
#include <QTest>

// One quest table of the main window with the buttons that edit it, so one table of cases
// covers all three.
struct Table {
    GridEditor* editor;
    QPushButton* add;
    QPushButton* modify;
    QPushButton* remove;
};

// "drop", "reward", or anything else for the NPC exchange table.
inline Table tableOf(TForm1& f, const QString& name)
{
    if (name == QLatin1String("drop"))
        return {f.dropEditor(), f.Button4, f.Button5, f.Button6};
    if (name == QLatin1String("reward"))
        return {f.rewardEditor(), f.Button7, f.Button8, f.Button9};
    return {f.exchangeEditor(), f.Button18, f.Button19, f.Button20};
}

// Selects a cell the way the user does: mouse released over it.
inline void clickRow(TStringGrid* grid, int row)
{
    const QModelIndex index = grid->model()->index(row, 0);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}
