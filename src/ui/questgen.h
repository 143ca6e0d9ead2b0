#pragma once

#include "definition.h"
#include "lookups.h"
#include "settings.h"

#include "ui_questgen.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class GridEditor;
class QAction;
class QuestItemChoices;
class QuestPreviewLink;
class StarterListEditor;
class TPreviewForm;
class TmySQLClient;

// The main window: the quest lives in its controls. It holds the settings and the database
// connection that every lookup uses, and reads the settings file again each time it becomes
// the program's active window after another window of the program. Its controls, laid out in
// questgen.ui, are public members named as the program knows them (Button3, StringGrid1, ...).
// Its edits take texts of any length: a game database may hold names longer than Qt's default
// limit of 32767 characters, and a cut entry would lose its id.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The quest as the controls show it: data rows only, the grids' entry rows left out.
    TQuestDefinition questDefinition() const;

    TSettings& settings() { return m_settings; }
    void setSettings(const TSettings& settings) { m_settings = settings; }

    // The separator "&Compile && save Quest" reads drop rates with; the locale's by default.
    QChar decimalSeparator() const { return m_decimalSeparator; }
    void setDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }

    // Drafts: the quest in the window to and from a JSON file. Errors are shown; false then.
    bool loadDraft(const QString& path);
    bool saveDraft(const QString& path);

    // Decides whether the program's newly active window brings this one back (see FormActivate).
    void programWindowActivated(QWidget* window);

    // The preview window once it has been opened, else nullptr.
    TPreviewForm* previewForm() const;

    // The lookups the "L" and "List" buttons start; their targets are set from outside.
    Lookups& lookups() { return *m_lookups; }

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

    void openDraftClick();
    void saveDraftClick();
    // The live script preview: created on first use, then shown and kept up to date.
    void previewClick();

signals:
    // "&Setup" was pressed: the setup window is to show these settings.
    void setupRequested(const TSettings& settings);
    // The activation found no settings file: the setup window is to show what it holds.
    void setupNeeded();
    // "&About" was pressed.
    void aboutRequested();
    // The window was closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addDraftActions();
    void connectControls();
    void writeGridHeadings();

    TSettings m_settings;
    QChar m_decimalSeparator;
    bool m_activatedOnce = false;
    QPointer<QWidget> m_lastActiveWindow;
    std::unique_ptr<QuestItemChoices> m_choices;
    GridEditor* m_drops;
    GridEditor* m_rewards;
    GridEditor* m_exchanges;
    StarterListEditor* m_starters;
    QuestPreviewLink* m_preview = nullptr;
    std::unique_ptr<Lookups> m_lookups;
};
