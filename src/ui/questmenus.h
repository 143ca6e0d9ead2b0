#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class QuestUndo;

// The main window's actions: its own (shortcuts and the background's context menu) and the menu
// bar's, with the recent files and the user guide's window. What they do is the window's.
class QuestMenus : public QObject {
    Q_OBJECT
public:
    struct Commands {
        std::function<void()> newQuest;
        std::function<void()> openDraft;
        std::function<void()> openPackage;
        std::function<void(const QString&)> openRecent;
        std::function<void()> reopenLastQuest;
        std::function<void()> saveDraft;
        std::function<void()> saveDraftAs;
        std::function<void()> compile;
        std::function<void()> exit;
        std::function<void()> preview;
        std::function<void()> questTexts;
        std::function<void()> userGuide;
        std::function<void()> about;
    };

    // The actions go to `window`, the menus to `bar`; the undo history's actions among them.
    QuestMenus(QWidget* window, QMenuBar* bar, QuestUndo& undo, Commands commands);

    // "Reopen last quest": shown when the previous run left a quest.
    QAction* reopenAction() const { return m_reopenAction; }
    // "Open recent", the files given, most recent first.
    void fillRecent(const QStringList& files);
    // The user guide in a window of its own, created on first use.
    void showUserGuide();

private:
    void addWindowActions();
    void addMenuBar();

    QWidget* m_window;
    QMenuBar* m_bar;
    QuestUndo& m_undo;
    Commands m_commands;
    QAction* m_reopenAction = nullptr;
    QMenu* m_recentMenu = nullptr;
    QPointer<QWidget> m_userGuide;
};
