#pragma once

#include <QListView>

// The list of a selection window. Typed text goes to the window's filter line instead of the
// list's own type-ahead, and the line, laid over the list's bottom edge, can keep the last
// rows clear of itself.
class TSelectionList : public QListView {
public:
    using QListView::QListView;

    void keyboardSearch(const QString&) override {}
    // Rows scroll within the list less this many pixels at its bottom.
    void keepBottomClear(int pixels) { setViewportMargins(0, 0, 0, pixels); }
};
