#include "ui/questgen.h"

#include "base/messages.h"
#include "db/connectionfailure.h"
#include "db/mysqlclient.h"
#include "gamedata/gameconnection.h"
#include "quest/numbers.h"
#include "ui/checkcontextreader.h"
#include "ui/grideditor.h"
#include "ui/questcolumns.h"
#include "ui/questcontrols.h"
#include "ui/questfiles.h"
#include "ui/questlayout.h"
#include "ui/questmarks.h"
#include "ui/questmenus.h"
#include "ui/questpreviewlink.h"
#include "ui/questtextsform.h"
#include "ui/questundo.h"
#include "ui/questwatch.h"
#include "ui/waitline.h"
#include "ui/windowcompile.h"
#include "ui/windowplace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolTip>

#include <memory>
#include <utility>

namespace {

// One of the program's own windows (setup, about, selection), not a message box, a file
// dialog or a pop-up menu.
bool isProgramWindow(const QWidget* w)
{
    return w && w->windowType() == Qt::Window && !qobject_cast<const QDialog*>(w);
}

// How undo steps name the NPC exchange table ("Remove NPC exchange row 2").
const QString ExchangeName = QStringLiteral("NPC exchange");

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window), m_decimalSeparator(localeDecimalSeparator())
{
    setupUi(this);
    applyWindowFont(this);
    // Labels size themselves to their text, so a wider font does not cut it off.
    for (QLabel* label : {LabeledEdit2Label, LabeledEdit1Label, Label1, Label2, Label3})
        label->resize(qMax(label->width(), label->sizeHint().width()), label->height());

    m_choices = std::make_unique<QuestItemChoices>(ComboBox4);
    m_drops = new GridEditor(QuestColumns::Drops, this, m_choices.get());
    m_rewards = new GridEditor(QuestColumns::Rewards, this, m_choices.get());
    m_exchanges = new GridEditor(QuestColumns::Exchanges, this, m_choices.get());
    m_starters = new StarterListEditor(ListBox1, Edit5);
    m_controls = {this,  this,    StringGrid1, StringGrid2, StringGrid3, ListBox1,
                  Edit5, m_drops, m_rewards,   m_exchanges, m_starters,  m_choices.get()};
    m_frame.emplace(this, clientArea);
    m_compile = new WindowCompile(m_controls, m_settings, m_frame->statusBar, this);
    m_compileStatus = m_compile->status();
    mySQLClient1 = new TmySQLClient(this);
    mySQLClient1->setObjectName(QStringLiteral("mySQLClient1"));
    // A game database far away must not freeze the window: it waits with the event loop running.
    mySQLClient1->WaitInEventLoop = true;
    // The empty-table messages name the database of the settings held when they are shown.
    m_lookups = std::make_unique<Lookups>(*mySQLClient1, [this] { return m_settings.dbname; });
    m_wait =
        new WaitLine(clientArea, *mySQLClient1, *m_lookups,
                     {Button1, Button2, Button13, Button13, Button13, Button14, Button21, Button22, Button23}, this);
    m_contextReader = new CheckContextReader(m_controls, *mySQLClient1, *m_wait, this);
    connect(m_contextReader, &CheckContextReader::changed, this, &TForm1::checkContextChanged);

    using Q = QuestColumns;
    new QuestClientLayout(clientArea,
                          {{GroupBox3, ListBox1, {}},
                           {GroupBox4, StringGrid3, Q::headings(Q::Exchanges)},
                           {GroupBox1, StringGrid1, Q::headings(Q::Drops)},
                           {GroupBox2, StringGrid2, Q::headings(Q::Rewards)}},
                          {Button11, Button10, Button12}, Button3);
    connectControls();
    m_title = windowTitle();
    const TQuestDefinition empty = questDefinition();
    m_undo = new QuestUndo(m_controls, this);
    connect(this, &TForm1::questTextsChanged, m_undo, &QuestUndo::questTextsChanged);
    // The quest is read and checked once a change, for the marks, the preview and recovery alike.
    m_watch = new QuestWatch(m_controls, this);
    m_files = new QuestFiles(m_controls, *m_undo, *m_watch, m_settings, *mySQLClient1, *m_wait, empty, this);
    setDraftPath(QString());
    connect(this, &TForm1::questTextsChanged, m_watch, [this] { m_watch->schedule(QuestWatch::TypingPause); });
    // Ids read or dropped, another quest folder.
    connect(this, &TForm1::checkContextChanged, m_watch, [this] { m_watch->schedule(0); });
    // Undo and redo, and a field's edit taken as a step when the field is left.
    connect(&m_undo->stack(), &QUndoStack::indexChanged, m_watch, [this] { m_watch->schedule(0); });
    // Ids the quest names now and the game database was not asked for yet are read after each
    // check; what they change is checked when they are in.
    connect(m_watch, &QuestWatch::checked, this, &TForm1::readGameIdsSoon);
    // What the script check finds, marked on the fields and rows it names.
    new QuestMarks(m_controls, *m_watch, this);

    mySQLClient1->OnConnect = [this](QObject* sender) { mySQLClient1Connect(sender); };
    mySQLClient1->OnConnectError = [this](QObject* sender, const QString& msg) {
        mySQLClient1ConnectError(sender, msg);
    };

    m_menus =
        new QuestMenus(this, m_frame->menuBar, *m_undo,
                       {[this] { newQuestClick(); }, [this] { openDraftClick(); }, [this] { openPackageClick(); },
                        [this](const QString& path) { openRecentClick(path); }, [this] { reopenLastQuestClick(); },
                        [this] { saveDraftClick(); }, [this] { saveDraftAsClick(); }, [this] { Button3Click(); },
                        [this] { close(); }, [this] { previewClick(); }, [this] { questTextsClick(); },
                        [this] { userGuideClick(); }, [this] { Button11Click(); }});
    connect(m_files, &QuestFiles::recentFilesChanged, m_menus, &QuestMenus::fillRecent);
    connect(m_files, &QuestFiles::previousQuestFound, m_menus->reopenAction(), &QAction::setVisible);
    m_menus->fillRecent(m_files->recentFiles());
    connect(m_undo, &QuestUndo::questTouched, m_files, &QuestFiles::updateModified);
    m_frame->place(this, QuestClientLayout::DrawnSize);
    // First in tab order, so it has the focus when the window opens.
    Button3->setFocus();

    // Every window of the program announces its activation with WindowActivate.
    qApp->installEventFilter(this);
}

QSize TForm1::drawnSize() const
{
    return m_frame->drawnSize(QuestClientLayout::DrawnSize);
}

TForm1::~TForm1()
{
    // The fields lose the focus while the window goes; that is no edit to record. The texts
    // window's fields would record theirs, so it goes first.
    delete m_textsForm;
    delete m_undo;
    m_undo = nullptr;
}

void TForm1::setQuestTexts(const TQuestTexts& texts)
{
    if (texts == m_questTexts)
        return;
    m_questTexts = texts;
    emit questTextsChanged();
}

void TForm1::openRecentClick(const QString& path)
{
    m_files->openRecent(path);
}

void TForm1::userGuideClick()
{
    m_menus->showUserGuide();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    // A field still being typed in is a step of its own before the menu names the last step.
    m_undo->commitFieldEdits();
    QMenu menu(this);
    menu.addActions(actions());
    menu.exec(event->globalPos());
}

bool TForm1::event(QEvent* event)
{
    // The hint about the context menu belongs to the background, not to every control
    // without a hint of its own.
    if (event->type() == QEvent::ToolTip) {
        const QWidget* child = childAt(static_cast<QHelpEvent*>(event)->pos());
        if (child && child != clientArea && !qobject_cast<const QGroupBox*>(child) &&
            !qobject_cast<const QLabel*>(child)) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
    }
    return QWidget::event(event);
}

void TForm1::connectControls()
{
    using Handler = void (TForm1::*)();
    const std::pair<QPushButton*, Handler> buttons[] = {
        {Button1, &TForm1::Button1Click},   {Button2, &TForm1::Button2Click},   {Button3, &TForm1::Button3Click},
        {Button4, &TForm1::Button4Click},   {Button5, &TForm1::Button5Click},   {Button6, &TForm1::Button6Click},
        {Button7, &TForm1::Button7Click},   {Button8, &TForm1::Button8Click},   {Button9, &TForm1::Button9Click},
        {Button10, &TForm1::Button10Click}, {Button11, &TForm1::Button11Click}, {Button12, &TForm1::Button12Click},
        {Button13, &TForm1::Button13Click}, {Button14, &TForm1::Button14Click}, {Button15, &TForm1::Button15Click},
        {Button16, &TForm1::Button16Click}, {Button17, &TForm1::Button17Click}, {Button18, &TForm1::Button18Click},
        {Button19, &TForm1::Button19Click}, {Button20, &TForm1::Button20Click}, {Button21, &TForm1::Button21Click},
        {Button22, &TForm1::Button22Click}, {Button23, &TForm1::Button23Click},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, handler);
    connect(StringGrid1, &TStringGrid::cellClick, this, &TForm1::StringGrid1Click);
    connect(StringGrid2, &TStringGrid::cellClick, this, &TForm1::StringGrid2Click);
    connect(StringGrid3, &TStringGrid::cellClick, this, &TForm1::StringGrid3Click);
    connect(m_starters, &StarterListEditor::userSelected, this, &TForm1::ListBox1Click);
    // Delete in a table removes its selected row, as its "Remove" does.
    const std::pair<QWidget*, Handler> removers[] = {
        {StringGrid1, &TForm1::Button6Click},
        {StringGrid2, &TForm1::Button9Click},
        {StringGrid3, &TForm1::Button20Click},
        {ListBox1, &TForm1::Button17Click},
    };
    for (const auto& [table, handler] : removers) {
        auto* remove = new QAction(table);
        remove->setObjectName(QStringLiteral("removeRowAction"));
        remove->setShortcut(QKeySequence::Delete);
        remove->setShortcutContext(Qt::WidgetShortcut);
        table->addAction(remove);
        connect(remove, &QAction::triggered, this, handler);
    }
}

// ---- Activation, settings and the other windows

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Escape anywhere in the program ends a wait for the game database the operator started, and
    // nothing else then; the marks' quiet reading of ids leaves Escape to the windows.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && mySQLClient1 &&
        mySQLClient1->Busy() && !m_wait->isQuiet()) {
        cancelWait();
        return true;
    }
    // Left unaccepted, the key goes on to the window's undo or redo shortcut.
    if (event->type() == QEvent::ShortcutOverride && m_undo &&
        m_undo->isQuestShortcut(watched, static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            programWindowActivated(widget);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::programWindowActivated(QWidget* window)
{
    if (!window)
        return; // no window of ours; the last one is still remembered
    if (window != this) {
        m_lastActiveWindow = window;
        return;
    }
    const bool returning = !m_activatedOnce || (m_lastActiveWindow != this && isProgramWindow(m_lastActiveWindow));
    m_activatedOnce = true;
    m_lastActiveWindow = this;
    if (returning)
        FormActivate();
}

namespace {

// The quest folder as a setting names it: the compile adds a final separator to the held one.
QString folderOf(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

} // namespace

void TForm1::setSettings(const TSettings& settings)
{
    leaveOtherDatabase(settings);
    const bool otherFolder = folderOf(settings.path) != folderOf(m_settings.path);
    m_settings = settings;
    if (otherFolder)
        m_contextReader->readQuestFolder(m_settings.path);
}

void TForm1::leaveOtherDatabase(const TSettings& settings)
{
    if (!mySQLClient1->Connected())
        return;
    if (reachesGameDatabase(*mySQLClient1, settings))
        return;
    mySQLClient1->Close();
    m_contextReader->dropGameIds();
}

void TForm1::FormActivate()
{
    Messages::guarded([this] {
        const TSettings held = m_settings;
        bool loaded = false;
        try {
            loaded = LoadSettings(m_settings);
        } catch (const SettingsFolderNotPrivate&) {
            // Told once: every return to the window would tell it again.
            if (std::exchange(m_settingsRefusalTold, true))
                return;
            throw;
        }
        if (loaded) {
            // A settings file changed by hand counts as settings saved in the setup window.
            leaveOtherDatabase(m_settings);
            if (folderOf(m_settings.path) != folderOf(held.path))
                m_contextReader->readQuestFolder(m_settings.path);
            m_wait->setWaitingFor(QStringLiteral("Connecting to the game database\u2026"));
            connectToGameDatabase(*mySQLClient1, m_settings);
            m_wait->setWaitingFor(QString());
        } else {
            emit setupNeeded();
        }
        writeGridHeadings();
    });
}

void TForm1::cancelWait()
{
    m_lookups->cancel();
}

void TForm1::writeGridHeadings()
{
    for (GridEditor* editor : {m_drops, m_rewards, m_exchanges})
        editor->writeHeadings();
}

void TForm1::mySQLClient1Connect(QObject*) {}

void TForm1::mySQLClient1ConnectError(QObject*, const QString& msg)
{
    Messages::show(QStringLiteral("Connection Failure : ") + msg + QStringLiteral(", check parameters"),
                   QStringLiteral("DB connection test"),
                   connectionFailureDetails(mySQLClient1->Hostname, mySQLClient1->Port, msg));
}

void TForm1::Button3Click()
{
    m_compile->run();
}

// ---- Lookups

void TForm1::Button1Click()
{
    m_lookups->start(Lookup::Monster);
}

void TForm1::Button2Click()
{
    m_lookups->start(Lookup::QuestItem);
}

void TForm1::Button13Click()
{
    m_lookups->start(Lookup::RewardItem);
}

void TForm1::Button14Click()
{
    m_lookups->start(Lookup::NpcStarter);
}

void TForm1::Button21Click()
{
    m_lookups->start(Lookup::NpcTalk);
}

void TForm1::Button22Click()
{
    m_lookups->start(Lookup::ItemNeeded);
}

void TForm1::Button23Click()
{
    m_lookups->start(Lookup::ItemGiven);
}

void TForm1::Button10Click()
{
    emit setupRequested(m_settings);
}

void TForm1::Button11Click()
{
    emit aboutRequested();
}

void TForm1::Button12Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    cancelWait();
    // Kept for recovery whatever the answer to the question below; typed just now, too.
    m_files->keepForRecovery();
    if (!m_files->mayLeaveQuest()) {
        event->ignore();
        return;
    }
    m_files->keepWindowGeometry(saveGeometry());
    event->accept();
    emit closed();
}

bool TForm1::isQuestModified() const
{
    return m_files->isQuestModified();
}

// ---- The quest in the controls

TQuestDefinition TForm1::questDefinition() const
{
    return readQuest(m_controls);
}

bool TForm1::loadDraft(const QString& path)
{
    return m_files->loadDraft(path);
}

bool TForm1::saveDraft(const QString& path)
{
    return m_files->saveDraft(path);
}

void TForm1::setDecimalSeparator(QChar separator)
{
    m_decimalSeparator = separator;
    m_files->setDecimalSeparator(separator);
}

void TForm1::setDraftPath(const QString& path)
{
    m_draftPath = path;
    setWindowTitle(path.isEmpty() ? m_title + QStringLiteral("[*]")
                                  : QFileInfo(path).fileName() + QStringLiteral("[*] - ") + m_title);
    m_files->updateModified();
}

QString TForm1::draftFolder() const
{
    return m_files->draftFolder();
}

void TForm1::openDraftClick()
{
    m_files->openDraft();
}

void TForm1::openPackageClick()
{
    m_files->openPackage();
}

bool TForm1::loadPackage(const QString& folder)
{
    return m_files->loadPackage(folder);
}

void TForm1::saveDraftClick()
{
    m_files->save();
}

bool TForm1::saveDraftAsClick()
{
    return m_files->saveAs();
}

void TForm1::newQuestClick()
{
    m_files->newQuest();
}

void TForm1::setStateFolder(const QString& folder)
{
    m_files->setStateFolder(folder);
}

void TForm1::reopenLastQuestClick()
{
    m_files->reopenLastQuest();
}

// ---- Table editing

void TForm1::Button4Click()
{
    m_undo->table(*m_drops, QStringLiteral("drop"), QuestUndo::TableAction::Add);
}
void TForm1::Button5Click()
{
    m_undo->table(*m_drops, QStringLiteral("drop"), QuestUndo::TableAction::Modify);
}
void TForm1::Button6Click()
{
    m_undo->table(*m_drops, QStringLiteral("drop"), QuestUndo::TableAction::Remove);
}
void TForm1::StringGrid1Click()
{
    m_drops->rowClicked();
}

void TForm1::Button7Click()
{
    m_undo->table(*m_rewards, QStringLiteral("reward"), QuestUndo::TableAction::Add);
}
void TForm1::Button8Click()
{
    m_undo->table(*m_rewards, QStringLiteral("reward"), QuestUndo::TableAction::Modify);
}
void TForm1::Button9Click()
{
    m_undo->table(*m_rewards, QStringLiteral("reward"), QuestUndo::TableAction::Remove);
}
void TForm1::StringGrid2Click()
{
    m_rewards->rowClicked();
}

void TForm1::Button15Click()
{
    m_undo->starters(*m_starters, QuestUndo::TableAction::Add);
}
void TForm1::Button16Click()
{
    m_undo->starters(*m_starters, QuestUndo::TableAction::Modify);
}
void TForm1::Button17Click()
{
    m_undo->starters(*m_starters, QuestUndo::TableAction::Remove);
}
void TForm1::ListBox1Click()
{
    m_starters->rowClicked();
}

void TForm1::Button18Click()
{
    m_undo->table(*m_exchanges, ExchangeName, QuestUndo::TableAction::Add);
}
void TForm1::Button19Click()
{
    m_undo->table(*m_exchanges, ExchangeName, QuestUndo::TableAction::Modify);
}
void TForm1::Button20Click()
{
    m_undo->table(*m_exchanges, ExchangeName, QuestUndo::TableAction::Remove);
}
void TForm1::StringGrid3Click()
{
    m_exchanges->rowClicked();
}

// ---- Script preview

void TForm1::previewClick()
{
    if (!m_preview) {
        m_preview = new QuestPreviewLink(m_controls, *m_watch, this);
        connect(this, &TForm1::checkContextChanged, m_preview, &QuestPreviewLink::checkContextChanged);
    }
    m_preview->open();
}

const QuestCheckContext& TForm1::checkContext() const
{
    return m_contextReader->context();
}

const QuestCheckContext& TForm1::refreshCheckContext()
{
    return m_contextReader->refresh(m_settings.path);
}

void TForm1::readGameIdsSoon()
{
    m_contextReader->readGameIdsSoon();
}

void TForm1::questTextsClick()
{
    if (!m_textsForm) {
        m_textsForm = new TTextsForm(m_controls, *m_undo);
        connect(this, &TForm1::questTextsChanged, m_textsForm, &TTextsForm::showTexts);
        // Beside the main window, on the other side from the preview.
        const QRect frame = frameGeometry();
        const QRect outer(QPoint(frame.left() - m_textsForm->width() - ClassicFrame.width() - 8, frame.top()),
                          m_textsForm->size() + ClassicFrame);
        const QScreen* where = screen();
        m_textsForm->move(where ? fitIntoArea(outer, where->availableGeometry()) : outer.topLeft());
        m_undo->addFieldWindow(m_textsForm);
    }
    m_textsForm->show();
    m_textsForm->raise();
    m_textsForm->activateWindow();
}

void TForm1::showQuestText(const QuestText* text)
{
    questTextsClick();
    if (text)
        m_textsForm->field(*text)->setFocus(Qt::OtherFocusReason);
}

TPreviewForm* TForm1::previewForm() const
{
    return m_preview ? m_preview->preview() : nullptr;
}
