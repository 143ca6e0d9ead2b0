/*
 * Records where each control of the client area and of its groups stands when the layout is built,
 * then recomputes their positions from that record on every resize of the client. The constructor
 * takes the record and fits the grid columns to their headings, so the controls must already have
 * their drawn geometry by then. An event filter on the client passes each new size to the step
 * that spreads the extra width and height. Nothing is derived from current positions, so repeated
 * resizes do not add up rounding errors.
 */
#include "ui/questlayout.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <numeric>

namespace {

// Room a cell gives its text beside it: the style's margins and the grid line.
constexpr int CellPadding = 10;

} // namespace

QuestClientLayout::QuestClientLayout(QWidget* client, const QList<Group>& groups, const QList<QWidget*>& right,
                                     QWidget* wide)
    : QObject(client), m_client(client), m_groups(groups), m_right(right), m_wide(wide)
{
    for (QWidget* w : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        m_drawn.insert(w, w->geometry());
    for (const Group& g : groups) {
        // These rectangles are relative to the group box, so a child moves with its box and needs
        // only its shift inside it.
        for (QWidget* w : g.box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            m_drawn.insert(w, w->geometry());
        m_bottomOfGroups = std::max(m_bottomOfGroups, g.box->geometry().bottom());
        // A table that is not a QTableWidget has no columns to fit and gets no entry in m_columns.
        if (auto* grid = qobject_cast<QTableWidget*>(g.table)) {
            QList<int> widths;
            for (int c = 0; c < grid->columnCount(); ++c)
                widths << grid->columnWidth(c);
            widths = fittedWidths(grid->fontMetrics(), g.headings, widths);
            m_columns.insert(grid, widths);
            for (int c = 0; c < widths.size(); ++c)
                grid->setColumnWidth(c, widths[c]);
        }
    }
    client->setMinimumSize(DrawnSize);
    client->installEventFilter(this);
}

// Columns narrower than their heading grow, and the others pay for it. Drawn 50, 100, 150 with
// headings needing 80, 60, 70: 30 is needed, the donors give 30*100/250 = 12 and the remaining 18,
// and the result 80, 88, 132 still sums to 300. Without a donor the sum grows.
QList<int> QuestClientLayout::fittedWidths(const QFontMetrics& font, const QStringList& headings,
                                           const QList<int>& drawn)
{
    QList<int> widths = drawn;
    int needed = 0;
    QList<int> donors;
    int donorWidth = 0;
    for (int c = 0; c < widths.size(); ++c) {
        const int text = c < headings.size() ? font.horizontalAdvance(headings[c]) + CellPadding : 0;
        if (text > widths[c]) {
            needed += text - widths[c];
            widths[c] = text;
        } else {
            donors << c;
            donorWidth += widths[c];
        }
    }
    // In proportion to the donors' widths, the last one taking what rounding leaves.
    int taken = 0;
    for (int i = 0; i < donors.size() && needed > 0; ++i) {
        const int take = i + 1 < donors.size() ? needed * widths[donors[i]] / std::max(1, donorWidth) : needed - taken;
        widths[donors[i]] -= take;
        taken += take;
    }
    return widths;
}

bool QuestClientLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        apply(m_client->size());
    return QObject::eventFilter(watched, event);
}

void QuestClientLayout::place(QWidget* w, int dx, int dy, int dw, int dh)
{
    const QRect drawn = m_drawn.value(w);
    w->setGeometry(drawn.x() + dx, drawn.y() + dy, drawn.width() + dw, drawn.height() + dh);
}

void QuestClientLayout::apply(QSize size)
{
    const int dx = std::max(0, size.width() - DrawnSize.width());
    const int dy = std::max(0, size.height() - DrawnSize.height());

    int above = 0;
    for (int i = 0; i < m_groups.size(); ++i) {
        const Group& g = m_groups[i];
        // The remainder goes to the first groups, one pixel each, so the shares sum to dy: 10 over
        // four groups gives 3, 3, 2, 2.
        const int share = dy / int(m_groups.size()) + (i < dy % int(m_groups.size()) ? 1 : 0);
        place(g.box, 0, above, dx, share);
        const QRect table = m_drawn.value(g.table);
        for (QWidget* w : g.box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!m_drawn.contains(w))
                continue; // added later, placed by whoever added it
            if (w == g.table) {
                place(w, 0, 0, dx, share);
                continue;
            }
            const QRect r = m_drawn.value(w);
            // Both tests use drawn positions, so a control right of the table and below it shifts
            // both ways.
            place(w, r.left() > table.right() ? dx : 0, r.top() > table.bottom() ? share : 0, 0, 0);
        }
        if (auto* grid = qobject_cast<QTableWidget*>(g.table)) {
            const QList<int> widths = m_columns.value(grid);
            const int total = std::accumulate(widths.begin(), widths.end(), 0);
            int given = 0;
            for (int c = 0; c < widths.size(); ++c) {
                // The last column takes what rounding leaves: dx 100 over 80, 88, 132 adds 26, 29
                // and 45.
                const int extra = c + 1 < widths.size() ? dx * widths[c] / std::max(1, total) : dx - given;
                given += extra;
                grid->setColumnWidth(c, widths[c] + extra);
            }
        }
        above += share;
    }
    for (QWidget* w : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The group boxes were placed in the loop above; placing them here would undo their share.
        if (!m_drawn.contains(w) || qobject_cast<QGroupBox*>(w))
            continue;
        const QRect r = m_drawn.value(w);
        const int down = r.top() >= m_bottomOfGroups ? dy : 0;
        place(w, m_right.contains(w) ? dx : 0, down, w == m_wide ? dx : 0, 0);
    }
}
