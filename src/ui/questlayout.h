#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QStringList>

class QAbstractItemView;
class QFontMetrics;
class QGroupBox;
class QTableWidget;
class QWidget;

// Lays the main window's controls out for the size of its client area. At the size the layout is
// drawn for, every control stands where it is drawn. Larger, the four tables share the extra
// height and take the extra width, their columns in proportion; the fields below a table move down
// with it, the buttons beside it move right, and the bottom row follows the bottom edge. Smaller,
// nothing moves: the scroll area around the client area scrolls.
class QuestClientLayout : public QObject {
public:
    static constexpr QSize DrawnSize{628, 610};

    // `client` holds the controls, laid out as drawn; `groups` are the four table groups, top to
    // bottom, each with its table; `right` are the controls kept at the right edge, `wide` the
    // one that takes the extra width of the bottom row.
    struct Group {
        QGroupBox* box;
        QAbstractItemView* table;
        QStringList headings; // of a grid's columns
    };
    QuestClientLayout(QWidget* client, const QList<Group>& groups, const QList<QWidget*>& right, QWidget* wide);

    // The column widths a grid is drawn with, each widened to show its heading in full; the width
    // added is taken from the widest columns, so the columns still fill the grid.
    static QList<int> fittedWidths(const QFontMetrics& font, const QStringList& headings, const QList<int>& drawn);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QSize size);
    void place(QWidget* w, int dx, int dy, int dw, int dh);

    QWidget* m_client;
    QList<Group> m_groups;
    QList<QWidget*> m_right;
    QWidget* m_wide;
    QHash<QWidget*, QRect> m_drawn;
    QHash<QTableWidget*, QList<int>> m_columns;
    int m_bottomOfGroups = 0;
};
