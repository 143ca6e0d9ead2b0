#pragma once

#include "db/lookups.h"
#include "ui/selectionlistmodel.h"

#include "ui_questselection.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;

// The seven selection windows, in the order they are created.
enum class LookupWindow { TForm4, TForm5, TForm6, TForm7, TForm8, TForm9, TForm10 };
constexpr int LookupWindowCount = 7;

// What makes one selection window differ from the others.
struct SelectionWindowDefinition {
    LookupWindow window;
    const char* objectName;
    const char* caption;
    bool sorted;
    int left, top, outerWidth, outerHeight;
    QLineEdit* TForm1::*edit;     // the main window's edit a click fills
    QPushButton* TForm1::*button; // the main window's "L" or "List" button beside it
    bool doubleClickAddsStarter;  // a double click also adds the entry to the starter list
};

extern const std::array<SelectionWindowDefinition, LookupWindowCount> SelectionWindowTable;

// The window whose list a lookup fills; the three links of the reward item chain fill one.
LookupWindow lookupWindow(Lookup lookup);

// A selection window: one list box of lookup entries (ListBox1, laid out in questselection.ui),
// which grows with the window.
// A click tells the selected entry (entryChosen), to be copied into the window's edit of the
// main window. Closing only hides it; the list lasts for the whole run.
// Typing opens a filter line over the list's bottom edge (filterLine: the edit filterEdit and
// the count filterCount); Escape empties and closes it, and without it closes the window.
// Enter picks the current entry as a click does (a double click in the starter window).
class TSelectionForm : public QWidget, public LookupTarget, public Ui::TSelectionForm {
    Q_OBJECT
public:
    explicit TSelectionForm(LookupWindow window, QWidget* parent = nullptr);
    ~TSelectionForm() override;

    const SelectionWindowDefinition& definition() const { return m_definition; }
    TSelectionListModel* model() const { return m_model; }

    // The first time it is shown while this window (the main window) is, it is placed beside it,
    // not over it.
    void setAnchorWindow(QWidget* anchor) { m_anchor = anchor; }
    void showLookupWindow() override;
    bool containsEntry(const QString& entry) const override;
    bool claimEntry(const CaselessText& key) override;
    void expectEntries(qsizetype rows) override;
    void addEntries(const QStringList& entries) override;
    // Claims and adds entries that no lookup has claimed yet.
    void addNewEntries(const QStringList& entries);

    QFrame* filterLine() const { return m_filterLine; }
    QLineEdit* filterEdit() const { return m_filterEdit; }
    QLabel* filterCount() const { return m_filterCount; }

public slots:
    void ListBox1Click();
    void ListBox1DblClick();

signals:
    // The user chose this entry by a click or by moving the selection.
    void entryChosen(const QString& entry);
    // A double click, after the click's entryChosen; the entry is empty when none is selected.
    void entryDoubleClicked(const QString& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString selectedEntry() const;
    void placeFilterLine();
    void openFilter();
    void closeFilter();
    void applyFilter(const QString& typed);
    void showCount();
    void pickCurrent();

    const SelectionWindowDefinition& m_definition;
    TSelectionListModel* m_model;
    QFrame* m_filterLine;
    QLineEdit* m_filterEdit;
    QLabel* m_filterCount;
    QString m_chosen;     // the entry the user chose last, selected again when a filter shows it
    bool m_quiet = false; // the selection moves by no choice of the user's
    QWidget* m_anchor = nullptr;
    bool m_placed = false;
};

// The seven windows by the class names the program knows them by.
template <LookupWindow W> class TSelectionFormOf : public TSelectionForm {
public:
    explicit TSelectionFormOf(QWidget* parent = nullptr) : TSelectionForm(W, parent) {}
};
using TForm4 = TSelectionFormOf<LookupWindow::TForm4>;   // Monster Selection
using TForm5 = TSelectionFormOf<LookupWindow::TForm5>;   // Quest Item Selection
using TForm6 = TSelectionFormOf<LookupWindow::TForm6>;   // Items Selection
using TForm7 = TSelectionFormOf<LookupWindow::TForm7>;   // NPC Starter Selection
using TForm8 = TSelectionFormOf<LookupWindow::TForm8>;   // NPC Talk Selection
using TForm9 = TSelectionFormOf<LookupWindow::TForm9>;   // Quest Item Needed for NPC
using TForm10 = TSelectionFormOf<LookupWindow::TForm10>; // Quest Item Reward from NPC
