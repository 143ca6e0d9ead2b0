#pragma once

#include "db/gamenames.h"
#include "db/lookups.h"
#include "quest/check/questcheck.h"
#include "quest/definition.h"
#include "quest/recovery.h"
#include "settings/settings.h"
#include "ui/questcontrols.h"
#include "ui/windowframe.h"

#include "ui_questgen.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class CheckContextReader;
class WindowCompile;
class GridEditor;
class QLabel;
class QMenuBar;
class QScrollArea;
class QStatusBar;
class QuestFiles;
class QuestItemChoices;
class QuestMenus;
class QuestPreviewLink;
class QuestUndo;
class QuestWatch;
class StarterListEditor;
class TPreviewForm;
class TTextsForm;
class TmySQLClient;
class WaitLine;

// The main window: the quest lives in its controls. It holds the settings and the database
// connection that every lookup uses, and reads the settings file again each time it becomes
// the program's active window after another window of the program. Its controls, laid out in
// questgen.ui, are public members named as the program knows them (Button3, StringGrid1, ...).
// The controls sit in `clientArea`, below the menu bar, inside a scroll area: the window may be
// made smaller than they are drawn for, and they spread out when it is made larger.
// Its edits take texts of any length: a game database may hold names longer than Qt's default
// limit of 32767 characters, and a cut entry would lose its id.
class TForm1 : public QWidget, public Ui::TForm1, public QuestControls::Window {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The quest as the controls show it: data rows only, the grids' entry rows left out.
    TQuestDefinition questDefinition() const;

    TSettings& settings() { return m_settings; }
    // Settings saved in the setup window. Another host, login, password or database closes the
    // connection, so that the next activation connects with them; the game database's ids read
    // over it go with it. Another quest folder is read again for the check.
    void setSettings(const TSettings& settings);

    // The separator "&Compile && save Quest" reads drop rates with; the locale's by default. Drafts
    // opened show their rates with it, and drafts saved say it is theirs.
    QChar decimalSeparator() const override { return m_decimalSeparator; }
    void setDecimalSeparator(QChar separator);

    // Drafts: the quest in the window to and from a JSON file. Errors are shown; false then.
    // Opening one is a step that can be undone; the window's title names the draft.
    bool loadDraft(const QString& path);
    bool saveDraft(const QString& path);
    // Opens a quest package folder as "Open draft…" opens a draft, its entries named from the
    // game database where that compiles the same; what the script does not keep is told after.
    bool loadPackage(const QString& folder);
    // The draft, or the quest package folder, the quest was last opened from or saved to.
    QString draftPath() const override { return m_draftPath; }
    void setDraftPath(const QString& path) override;

    // Whether the quest differs from the draft it was last opened from or saved to (from the
    // empty quest when there is none); the title shows it by its [*] mark.
    bool isQuestModified() const;

    QMenuBar* menuBar() const { return m_frame->menuBar; }
    QScrollArea* clientScroll() const { return m_frame->scroll; }
    // The line under the controls that tells where the last compile wrote its package.
    QLabel* compileStatus() const { return m_compileStatus; }
    // The window's size for a client area of the size its controls are drawn for.
    QSize drawnSize() const;

    // Where the window keeps the recovery draft and the last draft folder between runs; until it
    // is set (tests), nothing is kept. The previous run's quest is set aside to be reopened. A
    // folder of another user's, or one that others can write in, is not used (a message says so).
    void setStateFolder(const QString& folder);
    // The folder "Open draft…" and "Save draft…" start in.
    QString draftFolder() const;

    // Every change of the quest made through the window, to be undone and redone.
    QuestUndo& undoHistory() const { return *m_undo; }
    // The one watch of the quest that the marks, the preview and recovery follow.
    QuestWatch& questWatch() const { return *m_watch; }
    // The controls that hold the quest, as the window's helpers are handed them.
    const QuestControls& questControls() const { return m_controls; }

    // Decides whether the program's newly active window brings this one back (see FormActivate).
    void programWindowActivated(QWidget* window);

    // The preview window once it has been opened, else nullptr.
    TPreviewForm* previewForm() const;
    // The "Quest texts" window once it has been opened, else nullptr.
    TTextsForm* textsForm() const { return m_textsForm; }

    // What the script check knows beyond the quest: the packages of the quest folder and, while
    // connected, the game database's ids (read once per connection). Read again by
    // refreshCheckContext, which the preview's opening and every compile call; the marks and the
    // preview's updates use the last one read. A copy is a snapshot its holder owns.
    const QuestCheckContext& checkContext() const override;
    const QuestCheckContext& refreshCheckContext() override;
    // Reads the game database's ids the quest names that were not read over this connection yet,
    // once the running handler is done; the window asks for it after each check of the quest.
    void readGameIdsSoon();

    // The lookups the "L" and "List" buttons start; their targets are set from outside.
    Lookups& lookups() { return *m_lookups; }

    // What players read: the quest's texts, which no control of this window shows. The texts
    // window edits them; questTextsChanged follows every change.
    const TQuestTexts& questTexts() const override { return m_questTexts; }
    void setQuestTexts(const TQuestTexts& texts) override;
    // The texts window, with the focus in the field of a text when one is given.
    void showQuestText(const QuestText* text) override;
    // While the connection waits for the game database the window goes on working: the cursor is
    // busy, the running lookup's button shows "…", and after a moment the wait line (waitLine)
    // says what is read, with a Cancel button; Escape in any window of the program cancels too.
    void cancelWait();

    // The editors of the drop, reward and NPC exchange tables and of the starter list.
    GridEditor* dropEditor() const { return m_drops; }
    GridEditor* rewardEditor() const { return m_rewards; }
    GridEditor* exchangeEditor() const { return m_exchanges; }
    StarterListEditor* starterEditor() const { return m_starters; }
    QuestItemChoices& questItemChoices() const { return *m_choices; }

    TmySQLClient* mySQLClient1;

public slots:
    void FormActivate();

    void Button3Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();

    // Lookups.
    void Button1Click();
    void Button2Click();
    void Button13Click();
    void Button14Click();
    void Button21Click();
    void Button22Click();
    void Button23Click();

    // Drop table.
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void StringGrid1Click();
    // Reward table.
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void StringGrid2Click();
    // NPC starter list.
    void Button15Click();
    void Button16Click();
    void Button17Click();
    void ListBox1Click();
    // NPC exchange table.
    void Button18Click();
    void Button19Click();
    void Button20Click();
    void StringGrid3Click();

    void mySQLClient1Connect(QObject* sender);
    void mySQLClient1ConnectError(QObject* sender, const QString& msg);

    // "New": the empty quest, as a step that can be undone.
    void newQuestClick();
    void openDraftClick();
    // "Save draft": into the draft the quest was opened from or last saved to; else as "Save draft as…".
    void saveDraftClick();
    // "Save draft as…": a file dialog, then into the file chosen. False when cancelled or failed.
    bool saveDraftAsClick();
    // A draft file or a quest package folder from the recent list.
    void openRecentClick(const QString& path);
    // The user guide in a window of its own.
    void userGuideClick();
    // "Open quest package…": a folder dialog in the quest folder of the settings.
    void openPackageClick();
    // Opens the quest the previous run left, as a step that can be undone.
    void reopenLastQuestClick();
    // The live script preview: created on first use, then shown and kept up to date.
    void previewClick();
    // "Quest texts…": the window of the texts players read, created on first use.
    void questTextsClick();

signals:
    // "&Setup" was pressed: the setup window is to show these settings.
    void setupRequested(const TSettings& settings);
    // The activation found no settings file: the setup window is to show what it holds.
    void setupNeeded();
    // "&About" was pressed.
    void aboutRequested();
    // The window was closed: the program ends.
    void closed();
    // The quest's texts changed.
    void questTextsChanged();
    // What the check knows beyond the quest changed (checkContext): ids read or dropped, another
    // quest folder.
    void checkContextChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void writeGridHeadings();
    // Closes the connection when it was opened with another host, login, password or database
    // than these settings name.
    void leaveOtherDatabase(const TSettings& settings);

    TSettings m_settings;
    QChar m_decimalSeparator;
    bool m_activatedOnce = false;
    bool m_settingsRefusalTold = false; // the settings folder was refused, and the operator told
    QPointer<QWidget> m_lastActiveWindow;
    std::unique_ptr<QuestItemChoices> m_choices;
    GridEditor* m_drops;
    GridEditor* m_rewards;
    GridEditor* m_exchanges;
    StarterListEditor* m_starters;
    QuestPreviewLink* m_preview = nullptr;
    std::unique_ptr<Lookups> m_lookups;
    QuestControls m_controls;
    QuestUndo* m_undo;
    QuestWatch* m_watch;
    QString m_draftPath;
    QString m_title;
    TQuestTexts m_questTexts;
    TTextsForm* m_textsForm = nullptr;
    std::optional<WindowFrame> m_frame;
    QLabel* m_compileStatus = nullptr;
    QuestMenus* m_menus;
    QuestFiles* m_files;
    WindowCompile* m_compile;
    WaitLine* m_wait;
    CheckContextReader* m_contextReader;
};
