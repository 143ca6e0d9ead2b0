/*
 * Keeps the undo history of the quest as pairs of window states, captured before and after a
 * change. Field edits are found afterwards, by comparing the window with m_current, the last state
 * the history knows; table and starter actions run inside record(). Undo and redo both end in
 * apply(), which writes only the parts where the two states differ. While m_applying is set,
 * signals from the fields neither make steps nor announce a change. Pending field edits have to be
 * committed before another step is made or undone.
 */
#include "ui/questundo.h"

#include "quest/questfields.h"
#include "quest/questtexts.h"
#include "ui/grideditor.h"
#include "ui/questcontrols.h"
#include "ui/spinedit.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

namespace {

// A field is either a text or a flag: a null text member pointer means that the flag pointer is
// the one to use.
bool sameField(const QuestField& field, const TQuestDefinition& a, const TQuestDefinition& b)
{
    return field.text ? a.*field.text == b.*field.text : a.*field.flag == b.*field.flag;
}

void copyField(const QuestField& field, const TQuestDefinition& from, TQuestDefinition& to)
{
    if (field.text)
        to.*field.text = from.*field.text;
    else
        to.*field.flag = from.*field.flag;
}

// Leaves out the table rows and starters, which apply() compares one by one. The longer texts are
// not in kQuestFields, hence their own test.
bool sameFields(const TQuestDefinition& a, const TQuestDefinition& b)
{
    if (a.Texts != b.Texts)
        return false;
    for (const QuestField& field : kQuestFields) {
        if (!sameField(field, a, b))
            return false;
    }
    return true;
}

QString actionName(QuestUndo::TableAction action)
{
    switch (action) {
    case QuestUndo::TableAction::Add:
        return QStringLiteral("Add");
    case QuestUndo::TableAction::Modify:
        return QStringLiteral("Modify");
    case QuestUndo::TableAction::Remove:
        break;
    }
    return QStringLiteral("Remove");
}

// The table editors and the starter list answer the same three calls.
template <typename Editor> void perform(Editor& editor, QuestUndo::TableAction action)
{
    switch (action) {
    case QuestUndo::TableAction::Add:
        editor.add();
        break;
    case QuestUndo::TableAction::Modify:
        editor.modify();
        break;
    case QuestUndo::TableAction::Remove:
        editor.remove();
        break;
    }
}

// Names the action after the step it would act on: with "Edit Level" on top, "Undo" becomes "Undo
// Edit Level". The stack must outlive the action's connection, as the lambda holds it by
// reference.
void followStack(QAction* action, const QString& verb, QUndoStack& stack, bool undo)
{
    auto update = [action, verb, &stack, undo] {
        const QString step = undo ? stack.undoText() : stack.redoText();
        action->setText(step.isEmpty() ? verb : verb + QLatin1Char(' ') + step);
        action->setEnabled(undo ? stack.canUndo() : stack.canRedo());
    };
    QObject::connect(&stack, &QUndoStack::indexChanged, action, update);
    // The signal comes only with a change of the index, so the first text and the disabled state
    // are set by hand.
    update();
}

} // namespace

// One change of the quest. It is done already when it is pushed, so the first redo does nothing.
class QuestStep : public QUndoCommand {
public:
    QuestStep(QuestUndo& history, const QString& text, QuestWindowState before, QuestWindowState after,
              QuestUndo::Scope scope)
        : QUndoCommand(text), m_history(history), m_before(std::move(before)), m_after(std::move(after)), m_scope(scope)
    {
    }

    // The first state is the one to reach, the second the one being left; redo() swaps them.
    void undo() override { m_history.apply(m_before, m_after, m_scope); }
    void redo() override
    {
        if (m_done)
            m_history.apply(m_after, m_before, m_scope);
        m_done = true;
    }

private:
    QuestUndo& m_history;
    QuestWindowState m_before;
    QuestWindowState m_after;
    QuestUndo::Scope m_scope;
    bool m_done = false;
};

QuestUndo::QuestUndo(const QuestControls& controls, QObject* parent)
    : QObject(parent), m_controls(controls), m_stack(this)
{
    m_undoAction = new QAction(this);
    m_undoAction->setObjectName(QStringLiteral("undoAction"));
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    followStack(m_undoAction, QStringLiteral("Undo"), m_stack, true);
    connect(m_undoAction, &QAction::triggered, this, &QuestUndo::undo);

    m_redoAction = new QAction(this);
    m_redoAction->setObjectName(QStringLiteral("redoAction"));
    m_redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    followStack(m_redoAction, QStringLiteral("Redo"), m_stack, false);
    connect(m_redoAction, &QAction::triggered, this, &QuestUndo::redo);

    // The keys work in each window that carries the actions; the texts window adds them to itself
    // for this.
    for (QAction* action : {m_undoAction, m_redoAction})
        action->setShortcutContext(Qt::WindowShortcut);

    // The first commit compares with this state, so it is taken before any field is watched.
    m_current = capture();
    watchFields();
}

void QuestUndo::questTextsChanged()
{
    if (!m_applying)
        emit questTouched();
}

void QuestUndo::watchFields()
{
    for (const QuestField& field : kQuestFields) {
        if (QLineEdit* edit = field.text ? fieldEdit(m_controls, field) : nullptr) {
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { fieldChanged(edit); });
            connect(edit, &QLineEdit::editingFinished, this, &QuestUndo::commitFieldEdits);
        } else {
            // A null field tells fieldChanged() that there is no typing to wait for.
            connect(fieldBox(m_controls, field), &QCheckBox::toggled, this, [this] { fieldChanged(nullptr); });
        }
    }
}

void QuestUndo::fieldChanged(QWidget* field)
{
    if (m_applying)
        return;
    emit questTouched();
    // Typing becomes a step when the field is left; an arrow click or a check box is one at once.
    if (!field || !field->hasFocus())
        commitFieldEdits();
}

QuestWindowState QuestUndo::capture() const
{
    QuestWindowState state;
    state.quest = readQuest(m_controls);
    // The lists are filled in the order drops, rewards, exchanges; apply() reads them by the same
    // index.
    for (const GridEditor* editor : {m_controls.dropEditor, m_controls.rewardEditor, m_controls.exchangeEditor}) {
        state.tableInputs.append(editor->inputs());
        state.selectedRows.append(editor->selectedRow());
    }
    state.starterInput = m_controls.starterInput->text();
    state.starterSelected = m_controls.starterEditor->selectedIndex();
    state.choices = m_controls.choices->entries();
    state.draftPath = m_controls.owner->draftPath();
    return state;
}

void QuestUndo::apply(const QuestWindowState& state, const QuestWindowState& other, Scope scope)
{
    {
        // Writing to the fields sends their change signals, which would otherwise be recorded as
        // new edits in the middle of an undo.
        const QScopedValueRollback applying(m_applying, true);
        const TQuestDefinition& quest = state.quest;
        if (!sameFields(quest, other.quest))
            showQuestFields(m_controls, quest);

        GridEditor* editors[] = {m_controls.dropEditor, m_controls.rewardEditor, m_controls.exchangeEditor};
        const bool rowsDiffer[] = {quest.Drops != other.quest.Drops, quest.Rewards != other.quest.Rewards,
                                   quest.Exchanges != other.quest.Exchanges};
        const QuestPart parts[] = {QuestPart::Drops, QuestPart::Rewards, QuestPart::Exchanges};
        QuestParts changed;
        for (int t = 0; t < 3; ++t) {
            if (rowsDiffer[t])
                changed |= parts[t];
        }
        if (quest.StarterNpcs != other.quest.StarterNpcs)
            changed |= QuestPart::Starters;
        showQuestRows(m_controls, quest, changed);

        // The choices go before the inputs, so a reward input can select among them. A step that
        // only added a row keeps the choice it appended: nothing ever takes a choice away.
        if (scope == Scope::WholeQuest && state.choices != other.choices)
            m_controls.choices->setEntries(state.choices);
        // Rows are already shown here, since a saved selection counts in the rows of its own
        // state. Tables whose rows did not change keep their present selection, and the inputs are
        // set after the selection so that the saved ones have the last word.
        for (int t = 0; t < 3; ++t) {
            if (rowsDiffer[t])
                editors[t]->selectRow(state.selectedRows[t]);
            if (state.tableInputs[t] != other.tableInputs[t])
                editors[t]->setInputs(state.tableInputs[t]);
        }
        if (changed.testFlag(QuestPart::Starters))
            m_controls.starterEditor->selectIndex(state.starterSelected);
        if (state.starterInput != other.starterInput)
            m_controls.starterInput->setText(state.starterInput);
        if (scope == Scope::WholeQuest && state.draftPath != other.draftPath)
            m_controls.owner->setDraftPath(state.draftPath);
        // Read back from the window instead of copied from the state, because parts left alone
        // above, such as the choices of a row step, can differ from it. A stale state here would
        // turn up as a false edit at the next commit.
        m_current = capture();
    }
    // Sent after the flag is down again, once for the whole step.
    emit questTouched();
}

void QuestUndo::record(const QString& text, const std::function<void()>& change, Scope scope)
{
    // Typing still pending becomes a step of its own. Otherwise it would already be in the state
    // before this change, and no undo would take it back.
    commitFieldEdits();
    const QuestWindowState before = capture();
    {
        const QScopedValueRollback applying(m_applying, true);
        change();
    }
    QuestWindowState after = capture();
    // A step of scope Rows does not restore choices or the draft path, so a change in these alone
    // makes no step for it.
    const bool wholeChanged = before.choices != after.choices || before.draftPath != after.draftPath;
    const bool changed = before.quest != after.quest || (scope == Scope::WholeQuest && wholeChanged);
    // Updated even when no step follows, so the next commit starts from what the window shows now.
    m_current = after;
    if (!changed)
        return;
    m_stack.push(new QuestStep(*this, text, before, std::move(after), scope));
    emit questTouched();
}

void QuestUndo::table(GridEditor& editor, const QString& name, TableAction action)
{
    // Worked out before the action runs, as that can change both numbers. With 3 data rows, Add is
    // named row 4.
    const int row = action == TableAction::Add ? editor.dataRowCount() + 1 : editor.selectedRow();
    record(QStringLiteral("%1 %2 row %3").arg(actionName(action), name).arg(row), [&] { perform(editor, action); });
}

void QuestUndo::starters(StarterListEditor& editor, TableAction action)
{
    // Counted from 1 like the table rows; "Modify" with nothing selected appends.
    const int selected = editor.selectedIndex();
    // With 5 entries and index 1 selected, Add names entry 6, while Modify and Remove name entry
    // 2.
    const int entry = action == TableAction::Add || selected < 0 ? int(editor.entries().size()) + 1 : selected + 1;
    record(QStringLiteral("%1 starter NPC %2").arg(actionName(action)).arg(entry), [&] { perform(editor, action); });
}

void QuestUndo::commitFieldEdits()
{
    if (m_applying)
        return;
    const QuestWindowState now = capture();
    // Starts as a copy of the present state and takes back only the fields that differ. Inputs,
    // selections and choices are thus equal on both sides, and undoing the edit leaves them alone.
    // If a field went from 5 to 7, this state holds 5 and the other 7.
    QuestWindowState before = now;
    QStringList edited;
    QString text;
    for (const QuestField& field : kQuestFields) {
        if (sameField(field, m_current.quest, now.quest))
            continue;
        copyField(field, m_current.quest, before.quest);
        const QString verb = field.text              ? QStringLiteral("Edit")
                             : now.quest.*field.flag ? QStringLiteral("Check")
                                                     : QStringLiteral("Uncheck");
        // Overwritten by each further difference, which does no harm: it names the step only when
        // there is exactly one.
        text = verb + QLatin1Char(' ') + QLatin1String(field.label);
        edited.append(text);
    }
    for (const QuestText& field : kQuestTexts) {
        if (m_current.quest.Texts.*field.text == now.quest.Texts.*field.text)
            continue;
        before.quest.Texts.*field.text = m_current.quest.Texts.*field.text;
        text = QStringLiteral("Edit ") + QLatin1String(field.label);
        edited.append(text);
    }
    if (edited.isEmpty())
        return;
    // Set before the push, which sends signals at once; a commit reached through them finds
    // nothing left to record.
    m_current = now;
    m_stack.push(new QuestStep(*this, edited.size() == 1 ? text : QStringLiteral("Edit quest fields"), before, now,
                               Scope::Rows));
}

// True when the key should go to the quest's history and not to the focused field. A field with
// typing of its own to undo keeps Ctrl+Z until that is used up; redo works likewise. No focus, or
// focus in another kind of widget, gives false.
bool QuestUndo::isQuestShortcut(const QObject* focus, const QKeyEvent* key) const
{
    // The fields of the main window and of the texts window; each undoes its own typing first.
    bool undoAvailable = false, redoAvailable = false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(focus)) {
        undoAvailable = edit->isUndoAvailable();
        redoAvailable = edit->isRedoAvailable();
    } else if (const auto* page = qobject_cast<const QPlainTextEdit*>(focus)) {
        undoAvailable = page->document()->isUndoAvailable();
        redoAvailable = page->document()->isRedoAvailable();
    } else {
        return false;
    }
    const QWidget* window = static_cast<const QWidget*>(focus)->window();
    if (window != m_controls.window && !m_fieldWindows.contains(window))
        return false;
    const QKeySequence pressed(key->keyCombination());
    if (m_undoAction->shortcuts().contains(pressed))
        return !undoAvailable;
    if (m_redoAction->shortcuts().contains(pressed))
        return !redoAvailable;
    return false;
}

void QuestUndo::undo()
{
    // Typing not yet recorded becomes the newest step, and so the one undone.
    commitFieldEdits();
    m_stack.undo();
}

void QuestUndo::redo()
{
    // If this records an edit, the push drops the steps that were waiting for redo, and the call
    // below does nothing.
    commitFieldEdits();
    m_stack.redo();
}
