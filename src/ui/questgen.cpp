#include "questgen.h"

#include "compile.h"
#include "connectionfailure.h"
#include "draft.h"
#include "errors.h"
#include "filedialogs.h"
#include "gameids.h"
#include "grideditor.h"
#include "messages.h"
#include "mysqlclient.h"
#include "numbers.h"
#include "packageimport.h"
#include "questcheck.h"
#include "questcontrols.h"
#include "questfolder.h"
#include "questlayout.h"
#include "questmarks.h"
#include "questpreviewlink.h"
#include "questtextsform.h"
#include "questundo.h"
#include "scriptplan.h"
#include "windowplace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

using Column = GridEditorColumn;

// The three quest tables: heading and width of each column, its input field, what the field
// shows after "Add" and "Modify", and whether "Add" needs it filled.
// clang-format off
const Column DropColumns[] = {
//   heading          width input        reset    required
    {"Quest Mob ID",   198, "Edit2",     nullptr, true},
    {"Quest Item ID",  195, "Edit3",     nullptr, true},
    {"Drop Rate %",    107, "Edit1",     "1",     false},
};
// "0" lies below the quantities' minimum and stays shown until an arrow or an edit moves it.
const Column RewardColumns[] = {
    {"Quest Item ID",  203, "ComboBox4", nullptr, false},
    {"Quantity",        51, "SpinEdit3", "0",     false},
    {"Reward Item ID", 197, "Edit4",     nullptr, true},
    {"Quantity",        45, "SpinEdit2", "0",     false},
};
const Column ExchangeColumns[] = {
    {"NPC ID",         139, "Edit6",     nullptr, true},
    {"Item Needed",    139, "Edit7",     nullptr, false},
    {"Quantity",        44, "SpinEdit6", "1",     false},
    {"Item Reward",    129, "Edit8",     nullptr, true},
    {"Quantity",        43, "SpinEdit7", "1",     false},
};
//                                            grid           columns          resize columns, rows  choice column
const GridEditorDefinition DropTable     = {"StringGrid1", DropColumns,     true,  true,  1};
const GridEditorDefinition RewardTable   = {"StringGrid2", RewardColumns,   true,  false, -1};
const GridEditorDefinition ExchangeTable = {"StringGrid3", ExchangeColumns, false, false, 3};
// clang-format on

// One of the program's own windows (setup, about, selection), not a message box, a file
// dialog or a pop-up menu.
bool isProgramWindow(const QWidget* w)
{
    return w && w->windowType() == Qt::Window && !qobject_cast<const QDialog*>(w);
}

QAction* windowAction(QWidget* window, const char* name, const QString& text, const QKeySequence& key)
{
    auto* action = new QAction(text, window);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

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

const QString DraftFilter = QStringLiteral("Quest drafts (*.json);;All files (*)");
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
    m_drops = new GridEditor(DropTable, this, m_choices.get());
    m_rewards = new GridEditor(RewardTable, this, m_choices.get());
    m_exchanges = new GridEditor(ExchangeTable, this, m_choices.get());
    m_starters = new StarterListEditor(ListBox1, Edit5);
    // The controls below the menu bar, in a scroll area for a window smaller than they are drawn for.
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("clientScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes round the controls, not to their frame
    m_scroll->setWidget(clientArea);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_scroll);
    // Where the last compile wrote its package, with a way to open that folder.
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_compileStatus = new QLabel(m_statusBar);
    m_compileStatus->setObjectName(QStringLiteral("compileStatus"));
    m_compileStatus->setTextFormat(Qt::RichText);
    // The link by mouse; Tab stays among the controls.
    m_compileStatus->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_compileStatus->setFocusPolicy(Qt::NoFocus);
    connect(m_compileStatus, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    m_statusBar->addWidget(m_compileStatus, 1);
    layout->addWidget(m_statusBar);
    // The wait line stands in the free room right of the XP and SP amounts.
    m_waitLine = new QFrame(clientArea);
    m_waitLine->setObjectName(QStringLiteral("waitLine"));
    m_waitLine->setFrameShape(QFrame::StyledPanel);
    m_waitLine->setGeometry(336, 552, 289, 28);
    auto* waitLayout = new QHBoxLayout(m_waitLine);
    waitLayout->setContentsMargins(6, 2, 2, 2);
    m_waitLabel = new QLabel(m_waitLine);
    m_waitLabel->setObjectName(QStringLiteral("waitText"));
    waitLayout->addWidget(m_waitLabel, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_waitLine);
    cancel->setObjectName(QStringLiteral("waitCancel"));
    cancel->setFixedWidth(qMax(56, cancel->sizeHint().width() - 16));
    connect(cancel, &QPushButton::clicked, this, &TForm1::cancelWait);
    waitLayout->addWidget(cancel);
    m_waitLine->hide();
    m_waitDelay = new QTimer(this);
    m_waitDelay->setSingleShot(true);
    m_waitDelay->setInterval(300); // a quick answer shows no line, only the cursor
    connect(m_waitDelay, &QTimer::timeout, this, &TForm1::showWaitLine);

    const auto headings = [](const auto& columns) {
        QStringList texts;
        for (const Column& c : columns)
            texts << QLatin1String(c.heading);
        return texts;
    };
    new QuestClientLayout(clientArea,
                          {{GroupBox3, ListBox1, {}},
                           {GroupBox4, StringGrid3, headings(ExchangeColumns)},
                           {GroupBox1, StringGrid1, headings(DropColumns)},
                           {GroupBox2, StringGrid2, headings(RewardColumns)}},
                          {Button11, Button10, Button12}, Button3);
    connectControls();
    m_title = windowTitle();
    m_emptyQuest = questDefinition();
    m_saved.insert(QString(), m_emptyQuest);
    setDraftPath(QString());
    m_undo = new QuestUndo(*this);
    // What the script check finds, marked on the fields and rows it names.
    new QuestMarks(this);

    mySQLClient1 = new TmySQLClient(this);
    mySQLClient1->setObjectName(QStringLiteral("mySQLClient1"));
    // A game database far away must not freeze the window: it waits with the event loop running.
    mySQLClient1->WaitInEventLoop = true;
    connect(mySQLClient1, &TmySQLClient::busyChanged, this, &TForm1::connectionBusy);
    connect(mySQLClient1, &TmySQLClient::rowsReceived, this, [this](qint64 rows) {
        m_rowsReceived = rows;
        if (m_waitLine->isVisible())
            showWaitLine();
    });
    mySQLClient1->OnConnect = [this](QObject* sender) { mySQLClient1Connect(sender); };
    mySQLClient1->OnConnectError = [this](QObject* sender, const QString& msg) {
        mySQLClient1ConnectError(sender, msg);
    };
    // The empty-table messages name the database of the settings held when they are shown.
    m_lookups = std::make_unique<Lookups>(*mySQLClient1, [this] { return m_settings.dbname; });

    addDraftActions();
    addMenuBar();
    connect(m_undo, &QuestUndo::questTouched, this, &TForm1::updateModified);
    const QSize outer = drawnSize() + ClassicFrame;
    placeWindow(this, 201, 102, outer.width(), outer.height());
    fitWindowToScreen(this);
    // Cut in height, it scrolls: widened by the scroll bar where the screen has room, so that
    // only the height scrolls.
    if (height() < drawnSize().height()) {
        resize(width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent), height());
        fitWindowToScreen(this);
    }
    // First in tab order, so it has the focus when the window opens.
    Button3->setFocus();

    // Every window of the program announces its activation with WindowActivate.
    qApp->installEventFilter(this);
}

QSize TForm1::drawnSize() const
{
    return QuestClientLayout::DrawnSize + QSize(0, m_menuBar->sizeHint().height() + m_statusBar->sizeHint().height());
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

void TForm1::addDraftActions()
{
    // The window's own actions: its shortcuts, and the background's context menu.
    addAction(m_undo->undoAction());
    addAction(m_undo->redoAction());
    addSeparator(this);
    connect(windowAction(this, "openDraftAction", QStringLiteral("Open draft\u2026"), QKeySequence::Open),
            &QAction::triggered, this, &TForm1::openDraftClick);
    connect(windowAction(this, "openPackageAction", QStringLiteral("Open quest package\u2026"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)),
            &QAction::triggered, this, &TForm1::openPackageClick);
    connect(windowAction(this, "saveDraftAction", QStringLiteral("Save draft"), QKeySequence::Save),
            &QAction::triggered, this, &TForm1::saveDraftClick);
    QAction* saveAs = windowAction(this, "saveDraftAsAction", QStringLiteral("Save draft as\u2026"), {});
    // The desktop's own keys; a desktop without any for it gets the usual one.
    saveAs->setShortcuts(standardKeys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    connect(saveAs, &QAction::triggered, this, &TForm1::saveDraftAsClick);
    m_reopenAction = windowAction(this, "reopenLastQuestAction", QStringLiteral("Reopen last quest"), {});
    m_reopenAction->setVisible(false);
    connect(m_reopenAction, &QAction::triggered, this, &TForm1::reopenLastQuestClick);
    addSeparator(this);
    connect(windowAction(this, "previewAction", QStringLiteral("Script preview"), QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, &TForm1::previewClick);
    connect(windowAction(this, "questTextsAction", QStringLiteral("Quest texts"), QKeySequence(Qt::CTRL | Qt::Key_T)),
            &QAction::triggered, this, &TForm1::questTextsClick);
    for (QAction* action : actions())
        action->setShortcutVisibleInContextMenu(true);
    setToolTip(QStringLiteral("Right-click for drafts, preview, texts, undo"));
}

void TForm1::addMenuBar()
{
    const auto own = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
    const auto menuAction = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key) {
        auto* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        return action;
    };
    // Alt+C, S, E and A are the buttons' own; the menus take other letters.
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    connect(menuAction(file, "newAction", QStringLiteral("&New"), QKeySequence::New), &QAction::triggered, this,
            &TForm1::newQuestClick);
    file->addAction(own("openDraftAction"));
    file->addAction(own("openPackageAction"));
    m_recentMenu = file->addMenu(QStringLiteral("Open &recent"));
    m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
    file->addAction(m_reopenAction);
    file->addSeparator();
    file->addAction(own("saveDraftAction"));
    file->addAction(own("saveDraftAsAction"));
    connect(menuAction(file, "compileAction", QStringLiteral("Compile && save quest"), {}), &QAction::triggered, this,
            &TForm1::Button3Click);
    file->addSeparator();
    QAction* exit = menuAction(file, "exitAction", QStringLiteral("E&xit"), {});
    exit->setShortcuts(standardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    connect(exit, &QAction::triggered, this, &TForm1::close);

    QMenu* edit = m_menuBar->addMenu(QStringLiteral("E&dit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    edit->addAction(m_undo->undoAction());
    edit->addAction(m_undo->redoAction());
    // The step a menu names includes what is being typed, as the context menu's does.
    connect(edit, &QMenu::aboutToShow, m_undo, &QuestUndo::commitFieldEdits);

    QMenu* view = m_menuBar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    view->addAction(own("previewAction"));
    view->addAction(own("questTextsAction"));

    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    connect(menuAction(help, "userGuideAction", QStringLiteral("User &guide"), QKeySequence::HelpContents),
            &QAction::triggered, this, &TForm1::userGuideClick);
    connect(menuAction(help, "aboutAction", QStringLiteral("&About Orvane"), {}), &QAction::triggered, this,
            &TForm1::Button11Click);
    fillRecentMenu();
}

void TForm1::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList files = m_state.recentFiles();
    const QString home = QDir::homePath() + QLatin1Char('/');
    for (int i = 0; i < files.size(); ++i) {
        QString shown = files[i];
        if (shown.startsWith(home))
            shown = QStringLiteral("~/") + shown.mid(home.size());
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        action->setObjectName(QStringLiteral("recentFileAction"));
        action->setData(files[i]);
        connect(action, &QAction::triggered, this, [this, path = files[i]] { openRecentClick(path); });
    }
    m_recentMenu->setEnabled(!files.isEmpty());
}

void TForm1::rememberRecent(const QString& path)
{
    m_state.addRecentFile(QFileInfo(path).absoluteFilePath());
    fillRecentMenu();
}

void TForm1::openRecentClick(const QString& path)
{
    if (QFileInfo(path).isDir())
        loadPackage(path);
    else
        loadDraft(path);
}

void TForm1::userGuideClick()
{
    if (!m_userGuide) {
        auto* guide = new QTextBrowser(this);
        guide->setWindowFlag(Qt::Window);
        guide->setObjectName(QStringLiteral("userGuide"));
        guide->setWindowTitle(QStringLiteral("Orvane user guide"));
        guide->setOpenExternalLinks(true);
        QFile file(QStringLiteral(":/docs/user-guide.md"));
        if (file.open(QIODevice::ReadOnly))
            guide->setMarkdown(QString::fromUtf8(file.readAll()));
        new QShortcut(QKeySequence(Qt::Key_Escape), guide, guide, &QWidget::close);
        sizeWithinScreen(guide, 760, 700);
        m_userGuide = guide;
    }
    m_userGuide->show();
    m_userGuide->raise();
    m_userGuide->activateWindow();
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
        mySQLClient1->Busy() && !m_quietWait) {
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
        readQuestFolder();
}

void TForm1::leaveOtherDatabase(const TSettings& settings)
{
    if (!mySQLClient1->Connected())
        return;
    if (settings.hostname == mySQLClient1->Hostname && settings.admin == mySQLClient1->Username &&
        settings.pass == mySQLClient1->Password && settings.dbname == mySQLClient1->Database)
        return;
    mySQLClient1->Close();
    dropGameIds();
}

void TForm1::dropGameIds()
{
    m_askedIds = {};
    if (!m_checkContext.gameIds)
        return;
    m_checkContext.gameIds.reset();
    emit checkContextChanged();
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
                readQuestFolder();
            mySQLClient1->Hostname = m_settings.hostname;
            mySQLClient1->Username = m_settings.admin;
            mySQLClient1->Password = m_settings.pass;
            mySQLClient1->Database = m_settings.dbname;
            mySQLClient1->DLLPath = QString();
            m_waitingFor = QStringLiteral("Connecting to the game database\u2026");
            mySQLClient1->Connect();
            m_waitingFor.clear();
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

QString TForm1::waitText() const
{
    if (!m_waitingFor.isEmpty())
        return m_waitingFor;
    if (const std::optional<Lookup> running = m_lookups->running()) {
        static const char* const what[LookupCount] = {"monsters",     "quest items",  "reward items",
                                                      "reward items", "reward items", "starter NPCs",
                                                      "NPCs",         "items",        "items"};
        return QStringLiteral("Reading %1 from the game database\u2026").arg(QLatin1String(what[int(*running)]));
    }
    return QStringLiteral("Waiting for the game database\u2026");
}

void TForm1::connectionBusy(bool busy)
{
    if (busy && m_quietWait)
        return;
    if (busy) {
        m_rowsReceived = 0; // a statement of its own: its rows are counted anew
        if (!m_cursorBusy) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            m_cursorBusy = true;
        }
        if (const std::optional<Lookup> running = m_lookups->running(); running && !m_busyButton) {
            QPushButton* const buttons[LookupCount] = {Button1,  Button2,  Button13, Button13, Button13,
                                                       Button14, Button21, Button22, Button23};
            m_busyButton = buttons[int(*running)];
            m_busyButton->setText(QStringLiteral("\u2026"));
        }
        if (m_waitLine->isVisible())
            showWaitLine(); // the next link, or the lookup after the connect: its own text
        else if (!m_waitDelay->isActive())
            m_waitDelay->start();
        return;
    }
    // The links of a chain follow one another at once: the wait ends when none follows.
    QTimer::singleShot(0, this, [this] {
        if (mySQLClient1->Busy())
            return;
        m_waitDelay->stop();
        m_waitLine->hide();
        if (m_busyButton) {
            m_busyButton->setText(m_busyButton == Button14 ? QStringLiteral("List") : QStringLiteral("L"));
            m_busyButton = nullptr;
        }
        if (std::exchange(m_cursorBusy, false))
            QApplication::restoreOverrideCursor();
    });
}

void TForm1::showWaitLine()
{
    if (!mySQLClient1->Busy())
        return;
    // The line has the room right of the amounts: a long text ends in "…", whole in its tooltip.
    QString text = waitText();
    // The count at the end stays in view: a text too long loses its middle then.
    Qt::TextElideMode elide = Qt::ElideRight;
    if (m_rowsReceived > 0) {
        text += QStringLiteral(" %1 rows").arg(QLocale().toString(m_rowsReceived));
        elide = Qt::ElideMiddle;
    }
    m_waitLine->show();
    m_waitLine->raise();
    m_waitLine->layout()->activate();
    m_waitLabel->setToolTip(text);
    m_waitLabel->setText(m_waitLabel->fontMetrics().elidedText(text, elide, m_waitLabel->width()));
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
                   ConnectionFailureDetails(mySQLClient1->Hostname, mySQLClient1->Port, msg));
}

void TForm1::Button3Click()
{
    const TQuestDefinition quest = questDefinition();
    const ScriptPlan plan(quest, m_decimalSeparator);
    const QString question = compileQuestion(questCheck(plan, refreshCheckContext()));
    if (!question.isEmpty() && !Messages::ask(question, QStringLiteral("Quest compilation")))
        return;
    // While another compile holds the quest's folder, a dialog says so and can cancel the wait;
    // the window keeps painting meanwhile.
    std::unique_ptr<QProgressDialog> waiting;
    FolderLockWait wait;
    wait.waiting = [this, &waiting](const QString& folder) {
        waiting =
            std::make_unique<QProgressDialog>(QStringLiteral("Waiting for another compile of %1\u2026").arg(folder),
                                              QStringLiteral("Cancel"), 0, 0, this);
        waiting->setObjectName(QStringLiteral("lockWaitDialog"));
        waiting->setWindowTitle(QStringLiteral("Quest compilation"));
        waiting->setWindowModality(Qt::WindowModal);
        waiting->setMinimumDuration(0);
        waiting->show();
    };
    wait.cancelled = [&waiting] {
        QCoreApplication::processEvents();
        return waiting && waiting->wasCanceled();
    };
    std::optional<QuestPlace> refusedAt;
    bool compiled = false;
    Messages::guarded([&] {
        try {
            compiled = CompileQuest(plan, m_settings.path, false, &refusedAt, wait);
        } catch (const EConvertError& e) {
            // The box names the row and column its mark is on.
            if (!refusedAt || refusedAt->area != QuestArea::Drops)
                throw;
            throw EConvertError(
                dropRateRefusal(refusedAt->row, quest.Drops.value(refusedAt->row - 1).DropRate, e.text()));
        }
    });
    if (compiled)
        showPackageFolder(questFolder(m_settings.path, quest.Name));
}

QString TForm1::dropRateRefusal(int row, const QString& rate, const QString& error) const
{
    QString text = QStringLiteral("Drop row %1: drop rate %2").arg(row).arg(error);
    const QChar other = m_decimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    try {
        dropNumber(rate, other);
        QString meant = rate.trimmed();
        meant.replace(other, m_decimalSeparator);
        text += QStringLiteral(". It is a number written with '%1' as the decimal separator; drop rates are read "
                               "with '%2' here, so write it as %3")
                    .arg(other)
                    .arg(m_decimalSeparator)
                    .arg(meant);
    } catch (const EConvertError&) {
        // Not a number with either separator: the error says all there is.
    }
    return text;
}

void TForm1::showPackageFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QString shown = QDir::toNativeSeparators(clean);
    m_compileStatus->setText(QStringLiteral("Quest package written to %1 \u2014 <a href=\"%2\">Open folder</a>")
                                 .arg(shown.toHtmlEscaped(), QUrl::fromLocalFile(clean).toString().toHtmlEscaped()));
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
    // Kept for recovery whatever the answer to the question below.
    if (m_recovery)
        m_recovery->writeNow();
    if (!mayLeaveQuest()) {
        event->ignore();
        return;
    }
    m_state.setWindowGeometry(saveGeometry());
    event->accept();
    emit closed();
}

bool TForm1::mayLeaveQuest()
{
    m_undo->commitFieldEdits();
    if (!isQuestModified())
        return true;
    const QString name = m_draftPath.isEmpty() ? QStringLiteral("the quest") : QFileInfo(m_draftPath).fileName();
    switch (Messages::askSave(QStringLiteral("Save the changes to %1 before closing?").arg(name),
                              QStringLiteral("Orvane"))) {
    case Messages::SaveAnswer::Save:
        saveDraftClick();
        return !isQuestModified();
    case Messages::SaveAnswer::Discard:
        return true;
    case Messages::SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool TForm1::isQuestModified() const
{
    const auto saved = m_saved.constFind(m_draftPath);
    return saved == m_saved.cend() || questDefinition() != *saved;
}

void TForm1::updateModified()
{
    setWindowModified(isQuestModified());
}

void TForm1::questSaved(const QString& path)
{
    // What the window shows, read back: the rates as the window's separator writes them.
    m_saved.insert(path, questDefinition());
    updateModified();
    rememberRecent(path);
}

// ---- The quest in the controls

TQuestDefinition TForm1::questDefinition() const
{
    return readQuest(*this);
}

bool TForm1::loadDraft(const QString& path)
{
    TQuestDefinition quest;
    try {
        quest = loadDraftFile(path, m_decimalSeparator);
    } catch (const OrvaneError& e) { // DraftError and the errors of reading the file
        Messages::error(e.text());
        return false;
    }
    m_undo->record(
        QStringLiteral("Open draft ") + QFileInfo(path).fileName(),
        [&] {
            showQuest(*this, quest);
            setDraftPath(path);
        },
        QuestUndo::Scope::WholeQuest);
    m_state.setDraftFolder(QFileInfo(path).absolutePath());
    questSaved(path);
    return true;
}

bool TForm1::saveDraft(const QString& path)
{
    const TQuestDefinition quest = questDefinition();
    if (!Messages::guarded([&] { saveDraftFile(path, quest, m_decimalSeparator); }))
        return false;
    setDraftPath(path);
    m_state.setDraftFolder(QFileInfo(path).absolutePath());
    questSaved(path);
    return true;
}

void TForm1::setDecimalSeparator(QChar separator)
{
    m_decimalSeparator = separator;
    if (m_recovery)
        m_recovery->setDecimalSeparator(separator);
}

void TForm1::setDraftPath(const QString& path)
{
    m_draftPath = path;
    setWindowTitle(path.isEmpty() ? m_title + QStringLiteral("[*]")
                                  : QFileInfo(path).fileName() + QStringLiteral("[*] - ") + m_title);
    updateModified();
}

QString TForm1::draftFolder() const
{
    const QString remembered = m_state.draftFolder();
    return !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : QDir::homePath();
}

void TForm1::openDraftClick()
{
    using FileDialogs::Request;
    const QString path = FileDialogs::ask(
        {Request::Mode::Open, this, QStringLiteral("Open draft"), draftFolder(), DraftFilter, QStringLiteral("json")});
    if (!path.isEmpty())
        loadDraft(path);
}

void TForm1::openPackageClick()
{
    using FileDialogs::Request;
    const QString start = QFileInfo(m_settings.path).isDir() ? m_settings.path : QDir::homePath();
    const QString folder =
        FileDialogs::ask({Request::Mode::Folder, this, QStringLiteral("Open quest package"), start, {}, {}});
    if (!folder.isEmpty())
        loadPackage(folder);
}

bool TForm1::loadPackage(const QString& folder)
{
    const QString path = QDir::cleanPath(folder);
    ReadQuest read;
    try {
        read = openQuestPackage(path, m_decimalSeparator);
    } catch (const PackageError& e) {
        Messages::error(e.text());
        return false;
    }
    // As a lookup does: a connection the server closed is opened again, and a failure is told.
    if (!m_settings.hostname.isEmpty() && !mySQLClient1->Connected())
        mySQLClient1->Connect();
    m_waitingFor = QStringLiteral("Reading the quest's names from the game database\u2026");
    const PackageNaming naming =
        mySQLClient1->Busy()
            ? withoutGameDatabase(read, QStringLiteral("the game database was busy with another request"))
        : mySQLClient1->Connected() ? nameFromGameDatabase(read, *mySQLClient1)
                                    : withoutGameDatabase(read, QStringLiteral("no connection to the game database"));
    m_waitingFor.clear();
    m_undo->record(
        QStringLiteral("Open quest package ") + QFileInfo(path).fileName(),
        [&] {
            showQuest(*this, read.quest);
            setDraftPath(path);
        },
        QuestUndo::Scope::WholeQuest);
    // Modified from here on is modified from the package as opened; saving asks for a draft's name.
    questSaved(path);
    QStringList told = read.notes;
    if (naming.report.named < naming.report.entries || !naming.failures.isEmpty())
        told.append(namingText(naming));
    if (!told.isEmpty())
        Messages::show(told.join(QLatin1Char('\n')), QStringLiteral("Open quest package"));
    return true;
}

void TForm1::saveDraftClick()
{
    // A quest package is no draft: its folder is not written over with one.
    if (!m_draftPath.isEmpty() && !QFileInfo(m_draftPath).isDir())
        saveDraft(m_draftPath);
    else
        saveDraftAsClick();
}

bool TForm1::saveDraftAsClick()
{
    using FileDialogs::Request;
    // The quest's name as the file's name; a name holding a slash must not point into another folder.
    QString name = questDefinition().Name.trimmed().replace(QLatin1Char('/'), QLatin1Char('_'));
    if (!name.isEmpty())
        name += QStringLiteral(".json");
    QString path = FileDialogs::ask({Request::Mode::Save, this, QStringLiteral("Save draft"),
                                     QDir(draftFolder()).filePath(name), DraftFilter, QStringLiteral("json")});
    if (path.isEmpty())
        return false;
    // "Open draft…" lists *.json, so a draft saved without an extension would not show there.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".json");
    return saveDraft(path);
}

void TForm1::newQuestClick()
{
    m_undo->record(
        QStringLiteral("New quest"),
        [&] {
            showQuest(*this, m_emptyQuest);
            setDraftPath(QString());
        },
        QuestUndo::Scope::WholeQuest);
}

void TForm1::setStateFolder(const QString& folder)
{
    m_state = StateFolder::usable(folder);
    delete m_recovery;
    m_recovery = new RecoveryDraft(
        m_state, m_emptyQuest, [this] { return questDefinition(); }, this);
    m_recovery->setDecimalSeparator(m_decimalSeparator);
    m_recovery->keepPreviousRun();
    m_reopenAction->setVisible(m_recovery->previousQuest().has_value());
    connect(m_undo, &QuestUndo::questTouched, m_recovery, &RecoveryDraft::schedule);
    fillRecentMenu();
    // restoreGeometry keeps the window on a screen that has become smaller since.
    const QByteArray geometry = m_state.windowGeometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

void TForm1::reopenLastQuestClick()
{
    const std::optional<TQuestDefinition> quest = m_recovery ? m_recovery->previousQuest() : std::nullopt;
    if (!quest)
        return;
    m_undo->record(
        QStringLiteral("Reopen last quest"),
        [&] {
            showQuest(*this, *quest);
            setDraftPath(QString());
        },
        QuestUndo::Scope::WholeQuest);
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
    if (!m_preview)
        m_preview = new QuestPreviewLink(this);
    m_preview->open();
}

void TForm1::readQuestFolder()
{
    m_checkContext.questPath = m_settings.path;
    m_checkContext.folderQuests.clear();
    if (!m_settings.path.isEmpty() && QFileInfo(m_settings.path).isDir()) {
        try {
            // Every package, the quest's own folder's too: the preview keeps this list while the
            // quest is renamed, so the check passes over the folder of the name it has then.
            m_checkContext.folderQuests = questFolderIds(m_settings.path);
        } catch (const OrvaneError&) {
            // A quest folder that cannot be read has no packages to meet.
        }
    }
    emit checkContextChanged();
}

const QuestCheckContext& TForm1::refreshCheckContext()
{
    readQuestFolder();
    readGameIds();
    return m_checkContext;
}

void TForm1::readGameIds()
{
    // A lookup or a connect is out (this runs in a handler while it waits): the ids read so far stand.
    if (mySQLClient1->Busy())
        return;
    if (!mySQLClient1->Connected()) {
        dropGameIds();
        return;
    }
    const quint64 connection = mySQLClient1->ConnectionNumber();
    GameNames::IdsByLookup wanted = questGameIds(questDefinition());
    const bool sameConnection = m_checkContext.gameIds && m_gameIdsConnection == connection;
    if (sameConnection && askedAll(m_askedIds, wanted))
        return;
    // The ids asked before stay asked: the quest may name them again after an undo.
    if (sameConnection) {
        for (std::size_t l = 0; l < wanted.size(); ++l)
            wanted[l].unite(m_askedIds[l]);
    }
    m_waitingFor = QStringLiteral("Reading the quest's ids from the game database\u2026");
    auto names = std::make_shared<const GameNames>(*mySQLClient1, wanted);
    m_waitingFor.clear();
    // Cancelled or lost halfway, or read meanwhile by a handler that ran while it waited.
    if (!mySQLClient1->Connected() || mySQLClient1->ConnectionNumber() != connection)
        return;
    // A new snapshot: whoever holds the one before keeps reading it until it lets go.
    m_checkContext.gameIds = std::make_shared<const GameNamesIds>(std::move(names));
    m_gameIdsConnection = connection;
    m_askedIds = wanted;
    emit checkContextChanged();
}

void TForm1::readGameIdsSoon()
{
    // After the handler that changed the quest, never inside it.
    QTimer::singleShot(0, this, [this] {
        if (!mySQLClient1->Connected() || mySQLClient1->Busy())
            return;
        // Read behind the operator's back: no busy cursor or wait line while they type.
        m_quietWait = true;
        readGameIds();
        m_quietWait = false;
    });
}

void TForm1::questTextsClick()
{
    if (!m_textsForm) {
        m_textsForm = new TTextsForm(this);
        // Beside the main window, on the other side from the preview.
        const QRect frame = frameGeometry();
        const QRect outer(QPoint(frame.left() - m_textsForm->width() - ClassicFrame.width() - 8, frame.top()),
                          m_textsForm->size() + ClassicFrame);
        const QScreen* where = screen();
        m_textsForm->move(where ? fitIntoArea(outer, where->availableGeometry()) : outer.topLeft());
    }
    m_textsForm->show();
    m_textsForm->raise();
    m_textsForm->activateWindow();
}

TPreviewForm* TForm1::previewForm() const
{
    return m_preview ? m_preview->preview() : nullptr;
}
