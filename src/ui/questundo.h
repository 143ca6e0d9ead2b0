#pragma once

#include "quest/definition.h"
#include "ui/questcontrols.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUndoStack>

#include <functional>

class GridEditor;
class QAction;
class QKeyEvent;
class StarterListEditor;

// What an undo step puts back: the quest, the inputs below the tables with what is selected
// in them, and, for a step that replaced the whole quest, the quest item choices and the draft.
struct QuestWindowState {
    TQuestDefinition quest;
    QList<QStringList> tableInputs; // drop, reward, exchange
    QList<int> selectedRows;        // the same order
    QString starterInput;
    int starterSelected = -1;
    QStringList choices;
    QString draftPath;
};

// The history of the quest in the main window: every change made through the window is one
// step that can be undone and redone. Each step holds the window's state before and after it,
// so undoing puts back exactly what the change took away, whatever kind of change it was.
class QuestUndo : public QObject {
    Q_OBJECT
public:
    // What a step puts back: rows and fields, or (opening a draft) everything the window shows.
    enum class Scope { Rows, WholeQuest };
    enum class TableAction { Add, Modify, Remove };

    QuestUndo(const QuestControls& controls, QObject* parent);

    QUndoStack& stack() { return m_stack; }
    // "Undo Remove drop row 2", "Redo …"; the window adds them with their shortcuts.
    QAction* undoAction() const { return m_undoAction; }
    QAction* redoAction() const { return m_redoAction; }

    // Runs a change made through the window; when it changed what `scope` covers, it becomes one
    // step named `text`.
    void record(const QString& text, const std::function<void()>& change, Scope scope = Scope::Rows);
    // "Add", "Modify" or "Remove" of a table ("drop", "reward", "NPC exchange") or of the starter list.
    void table(GridEditor& editor, const QString& name, TableAction action);
    void starters(StarterListEditor& editor, TableAction action);

    // Makes the edits of the quest's own fields since the last step one step. An edit is taken
    // when its field is left (or at once for a check box or the arrows), so typing in a field is
    // one step, not one per key.
    void commitFieldEdits();

    void undo();
    void redo();

    // The window's state as the last step left it: what undoing the next change puts back.
    const QuestWindowState& current() const { return m_current; }

    // Whether an undo or redo key pressed in `focus` is the quest's: a field undoes its own
    // typing first, and leaves the key to the quest when it has nothing of its own to undo.
    bool isQuestShortcut(const QObject* focus, const QKeyEvent* key) const;
    // Another window whose fields edit the quest (the texts window): its undo and redo keys are
    // the quest's too, after its fields' own typing.
    void addFieldWindow(const QWidget* window) { m_fieldWindows.append(window); }

    // The quest's texts changed (they are typed in the texts window); typing there becomes a step
    // when its field is left.
    void questTextsChanged();

signals:
    // The quest in the window may have changed: a step was done, undone or redone, or a field
    // was typed into.
    void questTouched();

private:
    friend class QuestStep;
    QuestWindowState capture() const;
    void apply(const QuestWindowState& state, const QuestWindowState& other, Scope scope);
    void watchFields();
    void fieldChanged(QWidget* field);

    QuestControls m_controls;
    QList<QPointer<const QWidget>> m_fieldWindows;
    QUndoStack m_stack;
    QuestWindowState m_current;
    bool m_applying = false;
    QAction* m_undoAction;
    QAction* m_redoAction;
};
