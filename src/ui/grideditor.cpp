/*
 * Keeps the editable tables and the starter list in step with their input fields. A GridEditor
 * finds its grid and inputs by name from a definition, moves text between the inputs and a grid
 * row, and reports each change with changed(). Its grid always ends in an entry row that is no
 * data, so row arithmetic here counts from the heading and that last row. Items added to a table
 * with a choice column also go to QuestItemChoices, which another table's input can read.
 * StarterListEditor does the like for a plain list, raising a flag while it changes the list
 * itself so that userSelected() stays silent.
 */
#include "ui/grideditor.h"

#include "ui/spinedit.h"
#include "ui/stringgrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

// ---- Quest item choices

void QuestItemChoices::append(const QString& item)
{
    // Appending to an empty combo box would select the new entry; a choice is made only by
    // the user, a reward row click or a reward reset.
    const int selected = m_box->currentIndex();
    m_box->addItem(item);
    if (selected < 0)
        m_box->setCurrentIndex(-1);
}

void QuestItemChoices::clear()
{
    m_box->clear();
    m_box->setCurrentIndex(-1);
}

QString QuestItemChoices::selected() const
{
    const int choice = m_box->currentIndex();
    return choice >= 0 ? m_box->itemText(choice) : QString();
}

// An item that is not among the choices ends with index -1, so selected() then returns an empty
// string rather than the previous choice.
void QuestItemChoices::select(const QString& item)
{
    int choice = -1;
    for (int i = 0; i < m_box->count(); ++i) {
        if (m_box->itemText(i).compare(item, Qt::CaseInsensitive) == 0) {
            choice = i;
            break;
        }
    }
    m_box->setCurrentIndex(choice);
}

void QuestItemChoices::selectFirst()
{
    m_box->setCurrentIndex(m_box->count() > 0 ? 0 : -1);
}

QStringList QuestItemChoices::entries() const
{
    QStringList all;
    for (int i = 0; i < m_box->count(); ++i)
        all.append(m_box->itemText(i));
    return all;
}

// clear() leaves the index at -1 and append() keeps it there, so no entry is selected afterwards.
void QuestItemChoices::setEntries(const QStringList& entries)
{
    clear();
    for (const QString& item : entries)
        append(item);
}

// ---- Quest tables

GridEditor::GridEditor(const GridEditorDefinition& definition, QWidget* window, QuestItemChoices* choices)
    : QObject(window), m_definition(definition),
      m_grid(window->findChild<TStringGrid*>(QLatin1String(definition.grid))), m_choices(choices)
{
    // The object names in the definition must match children of the window. The definition is held
    // by reference and has to outlive the editor.
    Q_ASSERT(m_grid);
    for (int c = 0; c < int(definition.columns.size()); ++c) {
        const GridEditorColumn& column = definition.columns[std::size_t(c)];
        m_inputs.append(window->findChild<QWidget*>(QLatin1String(column.input)));
        Q_ASSERT(m_inputs.back());
        m_grid->setColumnWidth(c, column.width);
    }
    m_grid->setResizable(definition.resizeColumns, definition.resizeRows);
}

void GridEditor::writeHeadings()
{
    for (int c = 0; c < columnCount(); ++c)
        m_grid->setCell(c, 0, QLatin1String(m_definition.columns[std::size_t(c)].heading));
}

// The input's class decides how it is read: whatever is neither a line edit nor a spin edit counts
// as the choice list and is read through m_choices, not through the widget.
QString GridEditor::inputText(int column) const
{
    QWidget* input = m_inputs[column];
    if (auto* edit = qobject_cast<QLineEdit*>(input))
        return edit->text();
    if (auto* spin = qobject_cast<TSpinEdit*>(input))
        return spin->text();
    return m_choices->selected();
}

void GridEditor::setInputText(int column, const QString& text)
{
    QWidget* input = m_inputs[column];
    if (auto* edit = qobject_cast<QLineEdit*>(input)) {
        edit->setText(text);
        edit->setCursorPosition(0); // a long entry shows its name, not the end of its id
    } else if (auto* spin = qobject_cast<TSpinEdit*>(input)) {
        spin->setText(text);
    } else {
        m_choices->select(text);
    }
}

void GridEditor::resetInputs()
{
    for (int c = 0; c < columnCount(); ++c) {
        const char* reset = m_definition.columns[std::size_t(c)].reset;
        QWidget* input = m_inputs[c];
        // A spin edit column needs a reset text: without one it would reach the last branch, which
        // moves the choice list and leaves the spin edit as it was.
        if (reset)
            setInputText(c, QLatin1String(reset));
        else if (auto* edit = qobject_cast<QLineEdit*>(input))
            edit->clear();
        else
            m_choices->selectFirst();
    }
}

QStringList GridEditor::inputs() const
{
    QStringList values;
    for (int c = 0; c < columnCount(); ++c)
        values.append(inputText(c));
    return values;
}

void GridEditor::setInputs(const QStringList& cells)
{
    for (int c = 0; c < columnCount(); ++c)
        setInputText(c, cells.value(c));
}

// The required inputs are checked before anything is written, so a refused "Add" leaves table,
// inputs and choices untouched.
void GridEditor::add()
{
    for (int c = 0; c < columnCount(); ++c) {
        if (m_definition.columns[std::size_t(c)].required && inputText(c).isEmpty())
            return;
    }
    // "Add" writes into the entry row, whatever "Modify" left there, and a new entry row follows.
    const int entry = m_grid->rowCount() - 1;
    // The values are read once, before resetInputs() empties the fields, and serve both the row
    // and the choice list.
    const QStringList values = inputs();
    setRow(entry, values);
    if (m_definition.choiceColumn >= 0)
        m_choices->append(values[m_definition.choiceColumn]);
    resetInputs();
    // With two data rows the grid has 4 rows and entry is 3; growing to 5 turns row 3 into data
    // and makes row 4 the new entry row.
    m_grid->setGridRowCount(entry + 2);
    // setRow() has already emitted changed(), but before the grid grew; only from this second
    // signal on does dataRowCount() include the new row.
    emit changed();
}

// Unlike add(), this checks no required column and adds nothing to the choices. On the entry row
// the text is written, yet dataRowCount() does not count it.
void GridEditor::modify()
{
    setRow(m_grid->selectedRow(), inputs());
    resetInputs();
}

void GridEditor::remove()
{
    // The entry row stays the final, empty row: with rows in the table, it is not removed.
    const int row = m_grid->selectedRow();
    if (m_grid->rowCount() > 2 && row == m_grid->rowCount() - 1)
        return;
    removeRow(row);
}

void GridEditor::rowClicked()
{
    setInputs(cells(m_grid->selectedRow()));
}

int GridEditor::dataRowCount() const
{
    // The heading and the entry row are taken off: a grid of 2 rows holds no data.
    return m_grid->rowCount() - 2;
}

QStringList GridEditor::cells(int row) const
{
    QStringList values;
    for (int c = 0; c < columnCount(); ++c)
        values.append(m_grid->cell(c, row));
    return values;
}

// A list shorter than the table blanks the remaining columns, since value() gives an empty string
// past its end.
void GridEditor::setRow(int row, const QStringList& cells)
{
    for (int c = 0; c < columnCount(); ++c)
        m_grid->setCell(c, row, cells.value(c));
    emit changed();
}

void GridEditor::insertRow(int row, const QStringList& cells)
{
    const int rows = m_grid->rowCount();
    // The upper bound is the entry row's old place: inserting there puts the new row after the
    // last data row and pushes the entry row down.
    row = qBound(1, row, rows - 1);
    m_grid->setGridRowCount(rows + 1);
    // Copies from the bottom up so that each row is read before it is overwritten. With 4 rows and
    // row 2, row 3 goes to 4, then row 2 to 3, and row 2 is free for the new cells.
    for (int r = rows; r > row; --r) {
        for (int c = 0; c < columnCount(); ++c)
            m_grid->setCell(c, r, m_grid->cell(c, r - 1));
    }
    setRow(row, cells);
}

void GridEditor::removeRow(int row)
{
    DeleteGridRow(m_grid, row);
    emit changed();
}

// Fills the cells directly instead of through setRow(), so listeners get one changed() for the
// whole table, once it is complete.
void GridEditor::setRows(const QList<QStringList>& rows)
{
    m_grid->setRowCount(1); // drops every data cell; the heading row stays
    // One row for the headings and one for the entry row: three data rows give a grid of 5.
    m_grid->setGridRowCount(int(rows.size()) + 2);
    m_grid->setSelectedRow(1);
    m_grid->scrollToTop(); // the heading row is an ordinary row and scrolls like one
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columnCount(); ++c)
            m_grid->setCell(c, r + 1, rows[r].value(c));
    }
    emit changed();
}

int GridEditor::selectedRow() const
{
    return m_grid->selectedRow();
}

void GridEditor::selectRow(int row)
{
    // Keeps the selection off the heading row; the entry row is the lowest that can be selected.
    m_grid->setSelectedRow(qBound(1, row, m_grid->rowCount() - 1));
}

// ---- The starter list

StarterListEditor::StarterListEditor(QListWidget* list, QLineEdit* edit) : QObject(list), m_list(list), m_edit(edit)
{
    // Only the user's own changes of the selection count as a click.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_updating)
            emit userSelected();
    });
}

// Goes by the selection, not the current row, because a list can have a current row with nothing
// selected.
int StarterListEditor::selectedIndex() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->row(selected.front());
}

void StarterListEditor::add()
{
    if (!m_edit->text().isEmpty()) {
        m_updating = true;
        m_list->addItem(m_edit->text());
        m_updating = false;
        emit changed();
    }
    m_edit->clear();
}

// With no entry selected the text is appended as a new one, and the selection is cleared so that
// the next "Modify" does not hit an entry the user never picked.
void StarterListEditor::modify()
{
    m_updating = true;
    const int selected = selectedIndex();
    if (selected >= 0) {
        m_list->item(selected)->setText(m_edit->text());
    } else {
        m_list->addItem(m_edit->text());
        m_list->clearSelection();
    }
    m_updating = false;
    m_edit->clear();
    emit changed();
}

void StarterListEditor::remove()
{
    const int selected = selectedIndex();
    if (selected < 0)
        return;
    m_updating = true;
    // takeItem() hands the item over to the caller, so it must be deleted here.
    delete m_list->takeItem(selected);
    // Nothing is selected after a removal, as before any click.
    m_list->clearSelection();
    // Taking an item out can make a neighbour current. NoUpdate resets the current row without
    // touching the selection again.
    m_list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    m_updating = false;
    emit changed();
}

// An index outside the list, such as -1, clears the selection. The flag keeps userSelected() from
// being emitted in either case.
void StarterListEditor::selectIndex(int index)
{
    m_updating = true;
    if (index >= 0 && index < m_list->count()) {
        m_list->setCurrentRow(index);
    } else {
        m_list->clearSelection();
        m_list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    }
    m_updating = false;
}

// With nothing selected the edit keeps its text; the cursor goes to the start so that a long entry
// shows its beginning.
void StarterListEditor::rowClicked()
{
    const int selected = selectedIndex();
    if (selected >= 0)
        m_edit->setText(m_list->item(selected)->text());
    m_edit->setCursorPosition(0);
}

QStringList StarterListEditor::entries() const
{
    QStringList all;
    for (int i = 0; i < m_list->count(); ++i)
        all.append(m_list->item(i)->text());
    return all;
}

void StarterListEditor::setEntries(const QStringList& entries)
{
    // Clearing a list with a selected entry changes the selection, which without the flag would
    // pass for a click.
    m_updating = true;
    m_list->clear();
    m_list->addItems(entries);
    m_updating = false;
    emit changed();
}
