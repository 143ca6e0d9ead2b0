/*
 * Makes a table widget act as a text grid whose row 0 is a heading. Keyboard moves, setSelectedRow
 * and mouse presses are each steered away from that row, and at least one data row is kept below
 * it. A mouse press settles whether the gesture resizes a column, resizes a row or goes to the
 * table; m_dragColumn, m_dragRow and m_pressOnHeading hold that choice until the release. cell and
 * setCell take the column first, while Qt's item calls take the row first.
 */
#include "ui/stringgrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
constexpr int RowHeight = 24;
constexpr int EdgeGrip = 3; // pixels either side of a grid line that start a resize
} // namespace

// Without columns there is no cell to make current; setColumns does that later.
TStringGrid::TStringGrid(QWidget* parent) : TStringGrid(0, parent) {}

TStringGrid::TStringGrid(int columns, QWidget* parent) : QTableWidget(2, columns, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    // Fixed keeps the header from resizing sections itself; setColumnWidth and setRowHeight, used
    // while dragging, still work.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone); // a narrow column cuts its text off, as a grid does
    // Moves must arrive with no button held too, or the resize cursor could not appear over an
    // edge.
    setMouseTracking(true);
    // Tab leaves the grid, as it leaves any other control; the arrows move within it.
    setTabKeyNavigation(false);
    styleHeadingRow();
    setCurrentCell(1, 0);
}

void TStringGrid::setColumns(int columns)
{
    setColumnCount(columns);
    styleHeadingRow();
    setCurrentCell(1, 0);
}

QString TStringGrid::cell(int column, int row) const
{
    // A cell that was never written has no item and reads as empty.
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void TStringGrid::setCell(int column, int row, const QString& text)
{
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, column, it);
        // A new item is selectable by default, so one placed in the heading row needs its flags
        // and colours set.
        if (row == 0)
            styleHeadingRow();
    }
    it->setText(text);
}

int TStringGrid::selectedRow() const
{
    // currentRow is -1 when no cell is current; row 1 stands in for it.
    return qMax(1, currentRow());
}

void TStringGrid::setSelectedRow(int row)
{
    // In a grid of 4 rows, 0 becomes 1 and 9 becomes 3. The bounds need at least two rows, which
    // setGridRowCount keeps.
    setCurrentCell(qBound(1, row, rowCount() - 1), qMax(0, currentColumn()));
}

void TStringGrid::setGridRowCount(int rows)
{
    // Both are read before setRowCount, which can move the current cell when its row goes. A
    // current row 5 in a grid cut to 4 rows ends on row 3.
    const int column = qMax(0, currentColumn());
    const int row = currentRow();
    setRowCount(qMax(2, rows));
    if (row < 1 || row >= rowCount())
        setCurrentCell(rowCount() - 1, column);
}

void TStringGrid::setResizable(bool columns, bool rows)
{
    m_resizeColumns = columns;
    m_resizeRows = rows;
}

void TStringGrid::styleHeadingRow()
{
    // The heading row looks like a fixed row: button face, and it takes no selection.
    for (int c = 0; c < columnCount(); ++c) {
        QTableWidgetItem* it = item(0, c);
        if (!it) {
            it = new QTableWidgetItem;
            setItem(0, c, it);
        }
        // Leaving out the selectable and editable flags is what keeps the heading out of a
        // selection.
        it->setFlags(Qt::ItemIsEnabled);
        it->setBackground(palette().button());
        it->setForeground(palette().buttonText());
    }
}

QModelIndex TStringGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableWidget::moveCursor(cursorAction, modifiers);
    // Up from row 1 lands back on row 1, so keyPressEvent sees no move and emits no cellClick.
    if (next.isValid() && next.row() == 0)
        next = model()->index(1, next.column());
    return next;
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    QTableWidget::keyPressEvent(event);
    if (currentIndex() != before)
        emit cellClick();
}

int TStringGrid::columnEdgeAt(const QPoint& pos) const
{
    if (!m_resizeColumns || rowAt(pos.y()) != 0)
        return -1;
    // With unscrolled columns 50 and 60 wide, the edges lie at 50 and 110, and x from 47 to 53
    // gives column 0. Where two edges are both in reach, the left one wins.
    for (int c = 0; c < columnCount(); ++c) {
        const int edge = columnViewportPosition(c) + columnWidth(c);
        if (qAbs(pos.x() - edge) <= EdgeGrip)
            return c;
    }
    return -1;
}

int TStringGrid::rowEdgeAt(const QPoint& pos) const
{
    if (!m_resizeRows || columnAt(pos.x()) != 0)
        return -1;
    // The heading row counts here as well: its height can be dragged at its lower edge.
    for (int r = 0; r < rowCount(); ++r) {
        const int edge = rowViewportPosition(r) + rowHeight(r);
        if (qAbs(pos.y() - edge) <= EdgeGrip)
            return r;
    }
    return -1;
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    m_dragColumn = columnEdgeAt(pos);
    // Where a column edge and a row edge meet, the column wins, so one press never drags both.
    m_dragRow = m_dragColumn < 0 ? rowEdgeAt(pos) : -1;
    m_pressOnHeading = rowAt(pos.y()) == 0;
    if (m_dragColumn >= 0 || m_dragRow >= 0 || m_pressOnHeading)
        return; // the heading row is not selectable; a press on it only starts a resize
    QTableWidget::mousePressEvent(event);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragColumn >= 0) {
        // Measured from the column's left edge: a column starting at 50 with the mouse at 120
        // becomes 70 wide. Dragged past its own start, it stops at 1 pixel.
        setColumnWidth(m_dragColumn, qMax(1, pos.x() - columnViewportPosition(m_dragColumn)));
        return;
    }
    if (m_dragRow >= 0) {
        setRowHeight(m_dragRow, qMax(1, pos.y() - rowViewportPosition(m_dragRow)));
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        if (columnEdgeAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else if (rowEdgeAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitVCursor);
        else
            viewport()->unsetCursor();
    }
    // The table was not given this press, so it does not get the moves that follow either.
    if (m_pressOnHeading)
        return;
    QTableWidget::mouseMoveEvent(event);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // Copied before the reset, which has to happen ahead of the early return so that the next move
    // does not go on resizing.
    const bool dragged = m_dragColumn >= 0 || m_dragRow >= 0;
    const bool onHeading = m_pressOnHeading;
    m_dragColumn = m_dragRow = -1;
    m_pressOnHeading = false;
    if (dragged || onHeading)
        return;
    QTableWidget::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() > 0)
        emit cellClick();
}

// With 5 rows, deleting row 2 copies the texts of rows 3 and 4 into 2 and 3 and drops the last
// row. Only texts move, so the current cell keeps its row number and now shows the next entry,
// unless its row was the last one dropped. `row` must be a data row: 0 would overwrite the
// heading.
void DeleteGridRow(TStringGrid* grid, int row)
{
    const int rows = grid->rowCount();
    if (rows <= 2)
        return;
    for (int r = row; r < rows - 1; ++r) {
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setCell(c, r, grid->cell(c, r + 1));
    }
    grid->setGridRowCount(rows - 1);
}
