#pragma once

#include "quest/definition.h"

#include <QFlags>

class GridEditor;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QWidget;
class QuestItemChoices;
class StarterListEditor;
class TStringGrid;
struct QuestCheckContext;
struct QuestField;
struct QuestFinding;
struct QuestText;

// The bridge between the main window's controls and the quest they hold.

// The main window's controls that hold the quest, and what its helpers (the undo history, the
// watch of changes, the marks, the preview link) ask of the window beyond them. The helpers get
// this, not the window itself, so none of them depends on the window's class.
struct QuestControls {
    class Window {
    public:
        // What players read: the quest's texts, which no control of the main window shows.
        virtual const TQuestTexts& questTexts() const = 0;
        virtual void setQuestTexts(const TQuestTexts& texts) = 0;
        // The draft, or the quest package folder, the quest was last opened from or saved to.
        virtual QString draftPath() const = 0;
        virtual void setDraftPath(const QString& path) = 0;
        virtual QChar decimalSeparator() const = 0;
        // What the check knows beyond the quest, as read last, and read again.
        virtual const QuestCheckContext& checkContext() const = 0;
        virtual const QuestCheckContext& refreshCheckContext() = 0;
        // Shows the texts window, with the focus in the field of a text when one is given.
        virtual void showQuestText(const QuestText* text) = 0;

    protected:
        ~Window() = default;
    };

    Window* owner = nullptr;
    QWidget* window = nullptr; // the main window, where the quest's own fields are found by name
    TStringGrid* drops = nullptr;
    TStringGrid* rewards = nullptr;
    TStringGrid* exchanges = nullptr;
    QListWidget* starters = nullptr;
    QLineEdit* starterInput = nullptr;
    GridEditor* dropEditor = nullptr;
    GridEditor* rewardEditor = nullptr;
    GridEditor* exchangeEditor = nullptr;
    StarterListEditor* starterEditor = nullptr;
    QuestItemChoices* choices = nullptr;
};

// The control that holds one of the quest's own fields; the line edit where a text is typed
// (a spin edit's own), or the check box of a flag.
QWidget* fieldControl(const QuestControls& controls, const QuestField& field);
QLineEdit* fieldEdit(const QuestControls& controls, const QuestField& field);
QCheckBox* fieldBox(const QuestControls& controls, const QuestField& field);

// The quest as the controls show it: data rows only, the grids' entry rows left out.
TQuestDefinition readQuest(const QuestControls& controls);

enum class QuestPart { Drops = 1, Rewards = 2, Exchanges = 4, Starters = 8 };
Q_DECLARE_FLAGS(QuestParts, QuestPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(QuestParts)

// Shows the quest's own fields (name, ID, level, flags, XP and SP) in their controls, and gives
// the window the quest's texts.
void showQuestFields(const QuestControls& controls, const TQuestDefinition& quest);
// Shows the named tables and the starter list; the quest item choices stay as they are.
void showQuestRows(const QuestControls& controls, const TQuestDefinition& quest, QuestParts parts);

// Shows a quest in the controls as if it had been entered: the quest item choices are the
// ones the "Add" buttons would have appended, none selected. The inputs keep their texts.
void showQuest(const QuestControls& controls, const TQuestDefinition& quest);

// Takes the user to the value a finding names: the field, or the table row and cell.
void showQuestFinding(const QuestControls& controls, const QuestFinding& finding);
