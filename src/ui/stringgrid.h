#pragma once

#include <QTableWidget>

// A grid of text cells whose row 0 is the heading row (an ordinary row, painted like a
// fixed one, never selected) and whose cells are not edited in place. The row of the
// current cell is the selected row; cellClick fires when the mouse is released over a
// data cell and when the current cell is moved with the keyboard.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);
    TStringGrid(int columns, QWidget* parent = nullptr);

    // Sets the number of columns, each with its heading cell; the first data cell is current.
    void setColumns(int columns);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);

    // The row of the current cell; never the heading row.
    int selectedRow() const;
    void setSelectedRow(int row);

    // Changes the row count, keeping the heading row's look and the current cell on a data row.
    void setGridRowCount(int rows);

    // Column widths may be dragged at their right edge in the heading row, row heights at
    // their lower edge in the first column.
    void setResizable(bool columns, bool rows);

signals:
    void cellClick();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void styleHeadingRow();
    int columnEdgeAt(const QPoint& pos) const;
    int rowEdgeAt(const QPoint& pos) const;

    bool m_resizeColumns = false;
    bool m_resizeRows = false;
    int m_dragColumn = -1;
    int m_dragRow = -1;
    bool m_pressOnHeading = false;
};

// Removes row `row` by moving the rows below it up by one; a grid holding only its heading
// and entry rows is left alone.
void DeleteGridRow(TStringGrid* grid, int row);
