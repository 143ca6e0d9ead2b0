#pragma once

#include <QObject>
#include <QStringList>

#include <span>

class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;
class TStringGrid;

// The quest item choices: the reward table's drop-down list, fed by the drops and exchanges
// that are added. Only a selected entry is ever read, never typed text.
class QuestItemChoices {
public:
    explicit QuestItemChoices(QComboBox* box) : m_box(box) {}

    void append(const QString& item);
    void clear();
    QString selected() const;
    // Selects the first choice equal to the item without regard to letter case, else none.
    void select(const QString& item);
    void selectFirst();

    // Every choice in order, and all of them at once (none selected), for undoing a draft's opening.
    QStringList entries() const;
    void setEntries(const QStringList& entries);

private:
    QComboBox* m_box;
};

// One column of a quest table and the input field that feeds it.
struct GridEditorColumn {
    const char* heading;
    int width;
    const char* input; // object name of a QLineEdit, a TSpinEdit or the quest item choice list
    const char* reset; // the input's text after "Add" and "Modify"; nullptr empties it (a choice
                       // list selects its first choice)
    bool required;     // "Add" does nothing while this input is empty
};

struct GridEditorDefinition {
    const char* grid; // object name of the TStringGrid
    std::span<const GridEditorColumn> columns;
    bool resizeColumns;
    bool resizeRows;
    int choiceColumn; // the column whose value "Add" appends to the quest item choices, or -1
};

// One quest table: a grid whose row 0 holds the headings and whose last row is the entry row,
// the inputs below it, and what "Add", "Modify", "Remove" and a click on a row do with them.
// Rows are numbered as in the grid: data rows run from 1 to dataRowCount().
class GridEditor : public QObject {
    Q_OBJECT
public:
    // Finds the grid and the inputs among the window's children by their object names.
    GridEditor(const GridEditorDefinition& definition, QWidget* window, QuestItemChoices* choices);

    TStringGrid* grid() const { return m_grid; }
    QWidget* input(int column) const { return m_inputs[column]; }
    int columnCount() const { return int(m_inputs.size()); }

    void writeHeadings();

    // The handlers of the table's buttons and of a click on a row.
    void add();
    void modify();
    void remove();
    void rowClicked();

    // The table as data, for readers and for commands that change it.
    int dataRowCount() const;
    QStringList cells(int row) const;
    void setRow(int row, const QStringList& cells);
    // Inserts a data row before `row` (up to the entry row), moving the rows below down.
    void insertRow(int row, const QStringList& cells);
    // Removes a row as "Remove" does: a grid holding only its heading and entry rows stays.
    void removeRow(int row);
    // Replaces every data row; the entry row is left empty and row 1 selected.
    void setRows(const QList<QStringList>& rows);
    int selectedRow() const;
    void selectRow(int row);

    // The inputs as one row of cells.
    QStringList inputs() const;
    void setInputs(const QStringList& cells);

signals:
    // A cell or the number of rows changed.
    void changed();

private:
    QString inputText(int column) const;
    void setInputText(int column, const QString& text);
    void resetInputs();

    const GridEditorDefinition& m_definition;
    TStringGrid* m_grid;
    QList<QWidget*> m_inputs;
    QuestItemChoices* m_choices;
};

// The NPC starter list: a list of entries, the edit below it and its buttons.
class StarterListEditor : public QObject {
    Q_OBJECT
public:
    StarterListEditor(QListWidget* list, QLineEdit* edit);

    void add();
    void modify();
    void remove();
    void rowClicked();

    QStringList entries() const;
    void setEntries(const QStringList& entries);
    // The selected entry's index, -1 for none; selecting by the editor is no click.
    int selectedIndex() const;
    void selectIndex(int index);

signals:
    // The user selected an entry (a change of the selection by the editor itself is none).
    void userSelected();
    void changed();

private:
    QListWidget* m_list;
    QLineEdit* m_edit;
    bool m_updating = false;
};
