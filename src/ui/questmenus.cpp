/*
 * Builds one set of actions and shows it in two places: on the window, where the actions carry
 * shortcuts and can fill its context menu, and in the menu bar. The constructor makes the window's
 * actions first, because the menus then look several of them up by object name and reuse the same
 * objects, so a change to one shows in both places. Triggering an action calls a function supplied
 * by the caller. Later calls refill the recent files submenu and open the guide window.
 */
#include "ui/questmenus.h"

#include "ui/questundo.h"
#include "ui/windowplace.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTextBrowser>

#include <utility>

namespace {

// The action belongs to the window and is also added to it: a shortcut works only once its action
// sits on a widget. The object name is the key by which the menu bar finds the action again. An
// empty key sequence leaves it without a shortcut.
QAction* windowAction(QWidget* window, const char* name, const QString& text, const QKeySequence& key)
{
    auto* action = new QAction(text, window);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

// Returns all of the platform's bindings for the key, so the list is never empty: with no binding
// for SaveAs, it holds just the Ctrl+Shift+S passed in.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence& usual)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty())
        keys << usual;
    return keys;
}

void addSeparator(QWidget* window)
{
    auto* separator = new QAction(window);
    separator->setSeparator(true);
    window->addAction(separator);
}

} // namespace

QuestMenus::QuestMenus(QWidget* window, QMenuBar* bar, QuestUndo& undo, Commands commands)
    : QObject(window), m_window(window), m_bar(bar), m_undo(undo), m_commands(std::move(commands))
{
    addWindowActions();
    addMenuBar();
}

void QuestMenus::addWindowActions()
{
    // The window's own actions: its shortcuts, and the background's context menu.
    m_window->addAction(m_undo.undoAction());
    m_window->addAction(m_undo.redoAction());
    addSeparator(m_window);
    connect(windowAction(m_window, "openDraftAction", QStringLiteral("Open draft\u2026"), QKeySequence::Open),
            &QAction::triggered, this, m_commands.openDraft);
    connect(windowAction(m_window, "openPackageAction", QStringLiteral("Open quest package\u2026"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)),
            &QAction::triggered, this, m_commands.openPackage);
    connect(windowAction(m_window, "saveDraftAction", QStringLiteral("Save draft"), QKeySequence::Save),
            &QAction::triggered, this, m_commands.saveDraft);
    QAction* saveAs = windowAction(m_window, "saveDraftAsAction", QStringLiteral("Save draft as\u2026"), {});
    // The desktop's own keys; a desktop without any for it gets the usual one.
    saveAs->setShortcuts(standardKeys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    connect(saveAs, &QAction::triggered, this, m_commands.saveDraftAs);
    m_reopenAction = windowAction(m_window, "reopenLastQuestAction", QStringLiteral("Reopen last quest"), {});
    // Hidden until a caller shows it through reopenAction(); the File menu holds this same action,
    // so both places follow.
    m_reopenAction->setVisible(false);
    connect(m_reopenAction, &QAction::triggered, this, m_commands.reopenLastQuest);
    addSeparator(m_window);
    connect(
        windowAction(m_window, "previewAction", QStringLiteral("Script preview"), QKeySequence(Qt::CTRL | Qt::Key_P)),
        &QAction::triggered, this, m_commands.preview);
    connect(
        windowAction(m_window, "questTextsAction", QStringLiteral("Quest texts"), QKeySequence(Qt::CTRL | Qt::Key_T)),
        &QAction::triggered, this, m_commands.questTexts);
    // Runs after the last action is added, since it reaches only those already on the window, undo
    // and redo included. Some platforms leave shortcuts out of context menus unless told
    // otherwise.
    for (QAction* action : m_window->actions())
        action->setShortcutVisibleInContextMenu(true);
    m_window->setToolTip(QStringLiteral("Right-click for drafts, preview, texts, undo"));
}
void QuestMenus::addMenuBar()
{
    // A name that matches nothing gives null, so the names used below must stay equal to those set
    // in addWindowActions.
    const auto own = [this](const char* name) { return m_window->findChild<QAction*>(QLatin1String(name)); };
    // For actions that only the menu bar has: the menu owns them, and the window's context menu
    // doesn't list them.
    const auto menuAction = [](QMenu* menu, const char* name, const QString& text, const QKeySequence& key) {
        auto* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        return action;
    };
    // Alt+C, S, E and A are the buttons' own; the menus take other letters.
    QMenu* file = m_bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    connect(menuAction(file, "newAction", QStringLiteral("&New"), QKeySequence::New), &QAction::triggered, this,
            m_commands.newQuest);
    file->addAction(own("openDraftAction"));
    file->addAction(own("openPackageAction"));
    m_recentMenu = file->addMenu(QStringLiteral("Open &recent"));
    m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
    file->addAction(m_reopenAction);
    file->addSeparator();
    file->addAction(own("saveDraftAction"));
    file->addAction(own("saveDraftAsAction"));
    // The doubled ampersand shows as a single one; one alone would mark a mnemonic.
    connect(menuAction(file, "compileAction", QStringLiteral("Compile && save quest"), {}), &QAction::triggered, this,
            m_commands.compile);
    file->addSeparator();
    QAction* exit = menuAction(file, "exitAction", QStringLiteral("E&xit"), {});
    exit->setShortcuts(standardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    connect(exit, &QAction::triggered, this, m_commands.exit);

    QMenu* edit = m_bar->addMenu(QStringLiteral("E&dit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    edit->addAction(m_undo.undoAction());
    edit->addAction(m_undo.redoAction());
    // The step a menu names includes what is being typed, as the context menu's does.
    connect(edit, &QMenu::aboutToShow, &m_undo, &QuestUndo::commitFieldEdits);

    QMenu* view = m_bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    view->addAction(own("previewAction"));
    view->addAction(own("questTextsAction"));

    QMenu* help = m_bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    connect(menuAction(help, "userGuideAction", QStringLiteral("User &guide"), QKeySequence::HelpContents),
            &QAction::triggered, this, m_commands.userGuide);
    connect(menuAction(help, "aboutAction", QStringLiteral("&About Orvane"), {}), &QAction::triggered, this,
            m_commands.about);
}
// Replaces the whole submenu on each call. With home /home/u, a first file /home/u/a&b becomes
// ~/a&b, then ~/a&&b, and reads "1 ~/a&b" with 1 as its mnemonic.
void QuestMenus::fillRecent(const QStringList& files)
{
    m_recentMenu->clear();
    // The trailing slash keeps /home/u from matching a path in /home/u2.
    const QString home = QDir::homePath() + QLatin1Char('/');
    for (int i = 0; i < files.size(); ++i) {
        QString shown = files[i];
        if (shown.startsWith(home))
            shown = QStringLiteral("~/") + shown.mid(home.size());
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The number goes in first and the path last, so a %1 or %2 within a file name is not
        // taken for a placeholder.
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        action->setObjectName(QStringLiteral("recentFileAction"));
        action->setData(files[i]);
        // The path is captured by value, in full and without the shortening, because the list
        // passed in may be gone by the time of the click.
        connect(action, &QAction::triggered, this, [this, path = files[i]] { m_commands.openRecent(path); });
    }
    m_recentMenu->setEnabled(!files.isEmpty());
}
void QuestMenus::showUserGuide()
{
    // Closing the guide only hides it, so the next call shows the same window again. The QPointer
    // turns null if the window is destroyed, and the guide is then built anew.
    if (!m_userGuide) {
        auto* guide = new QTextBrowser(m_window);
        // With a parent the browser would be embedded in the main window; this flag makes it a
        // separate window that the main window still owns.
        guide->setWindowFlag(Qt::Window);
        guide->setObjectName(QStringLiteral("userGuide"));
        guide->setWindowTitle(QStringLiteral("Orvane user guide"));
        guide->setOpenExternalLinks(true);
        QFile file(QStringLiteral(":/docs/user-guide.md"));
        // If the resource doesn't open, the guide still appears, with no text.
        if (file.open(QIODevice::ReadOnly))
            guide->setMarkdown(QString::fromUtf8(file.readAll()));
        new QShortcut(QKeySequence(Qt::Key_Escape), guide, guide, &QWidget::close);
        sizeWithinScreen(guide, 760, 700);
        m_userGuide = guide;
    }
    m_userGuide->show();
    // Showing does nothing for a guide already visible behind other windows, so it is also raised
    // and given the focus.
    m_userGuide->raise();
    m_userGuide->activateWindow();
}
