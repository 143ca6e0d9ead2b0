#include "questgen.h"

#include "compile.h"
#include "draft.h"
#include "errors.h"
#include "messages.h"
#include "mysqlclient.h"
#include "questabout.h"
#include "questconfig.h"
#include "questpreview.h"
#include "questselection.h"
#include "spinedit.h"
#include "stringgrid.h"
#include "windowplace.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <limits>

TForm1* Form1 = nullptr;

namespace {

struct GridColumn {
    const char* heading;
    int width;
};

// The three grids' headings and column widths, left to right.
const GridColumn DropColumns[] = {{"Quest Mob ID", 198}, {"Quest Item ID", 195}, {"Drop Rate %", 107}};
const GridColumn RewardColumns[] = {
    {"Quest Item ID", 203}, {"Quantity", 51}, {"Reward Item ID", 197}, {"Quantity", 45}};
const GridColumn ExchangeColumns[] = {
    {"NPC ID", 139}, {"Item Needed", 139}, {"Quantity", 44}, {"Item Reward", 129}, {"Quantity", 43}};

template <std::size_t N>
void setColumnWidths(TStringGrid* grid, const GridColumn (&columns)[N])
{
    for (std::size_t c = 0; c < N; ++c)
        grid->setColumnWidth(int(c), columns[c].width);
}

template <std::size_t N>
void writeHeadings(TStringGrid* grid, const GridColumn (&columns)[N])
{
    for (std::size_t c = 0; c < N; ++c)
        grid->setCell(int(c), 0, QLatin1String(columns[c].heading));
}

// One of the program's own windows (setup, about, selection), not a message box, a file
// dialog or a pop-up menu.
bool isProgramWindow(const QWidget* w)
{
    return w && w->windowType() == Qt::Window && !qobject_cast<const QDialog*>(w);
}

int selectedIndex(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window), m_decimalSeparator(LocaleDecimalSeparator())
{
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvane - Powered by Tessaly"));
    placeWindow(this, 201, 102, 636, 637);
    applyWindowFont(this);
    buildControls();

    mySQLClient1 = new TmySQLClient(this);
    mySQLClient1->setObjectName(QStringLiteral("mySQLClient1"));
    mySQLClient1->OnConnect = [this](QObject* sender) { mySQLClient1Connect(sender); };
    mySQLClient1->OnConnectError = [this](QObject* sender, const QString& msg) {
        mySQLClient1ConnectError(sender, msg);
    };
    // The empty-table messages name the database of the settings held when they are shown.
    m_lookups = std::make_unique<Lookups>(*mySQLClient1, [this] { return m_settings.dbname; });

    // Drafts are reached by shortcut or by the window background's context menu, so the
    // window keeps exactly its controls.
    m_openDraftAction = new QAction(QStringLiteral("Open draft\u2026"), this);
    m_openDraftAction->setObjectName(QStringLiteral("openDraftAction"));
    m_openDraftAction->setShortcut(QKeySequence::Open);
    m_openDraftAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_openDraftAction, &QAction::triggered, this, &TForm1::openDraftClick);
    m_saveDraftAction = new QAction(QStringLiteral("Save draft\u2026"), this);
    m_saveDraftAction->setObjectName(QStringLiteral("saveDraftAction"));
    m_saveDraftAction->setShortcut(QKeySequence::Save);
    m_saveDraftAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_saveDraftAction, &QAction::triggered, this, &TForm1::saveDraftClick);
    m_previewAction = new QAction(QStringLiteral("Preview script\u2026"), this);
    m_previewAction->setObjectName(QStringLiteral("previewAction"));
    m_previewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_previewAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_previewAction, &QAction::triggered, this, &TForm1::previewClick);
    addAction(m_openDraftAction);
    addAction(m_saveDraftAction);
    addAction(m_previewAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Every window of the program announces its activation with WindowActivate.
    qApp->installEventFilter(this);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildControls()
{
    const auto button = [](QWidget* parent, const char* name, const QString& caption, QRect place) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(place);
        b->setAutoDefault(false);
        return b;
    };
    const auto edit = [](QWidget* parent, const char* name, QRect place, const QString& hint = QString()) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(place);
        e->setToolTip(hint);
        // No length limit: a game database may hold names longer than Qt's default 32767
        // characters, and a cut entry would lose its id.
        e->setMaxLength(std::numeric_limits<int>::max());
        return e;
    };
    const auto label = [](QWidget* parent, const char* name, const QString& text, QRect place) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(place);
        // Labels size themselves to their text, so a wider font does not cut it off.
        l->resize(qMax(place.width(), l->sizeHint().width()), place.height());
        return l;
    };
    const auto spin = [](QWidget* parent, const char* name, QRect place, int minValue, int maxValue,
                         const QString& start) {
        auto* s = new TSpinEdit(parent);
        s->setObjectName(QLatin1String(name));
        s->setGeometry(place);
        s->setRange(minValue, maxValue);
        s->setText(start);
        return s;
    };
    const auto group = [](QWidget* parent, const char* name, const QString& caption, QRect place) {
        auto* g = new QGroupBox(caption, parent);
        g->setObjectName(QLatin1String(name));
        g->setGeometry(place);
        return g;
    };
    const auto check = [](QWidget* parent, const char* name, const QString& caption, QRect place) {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(place);
        return c;
    };
    const auto grid = [](QWidget* parent, const char* name, int columns, QRect place) {
        auto* g = new TStringGrid(columns, parent);
        g->setObjectName(QLatin1String(name));
        g->setGeometry(place);
        return g;
    };
    const QString add = QStringLiteral("Add");
    const QString modify = QStringLiteral("Modify");
    const QString remove = QStringLiteral("Remove");
    const QString lookup = QStringLiteral("L");

    // Created in tab order: "Compile & save Quest" first, so it has the focus on opening.
    Button3 = button(this, "Button3", QStringLiteral("&Compile && save Quest"), {8, 584, 401, 25});

    // A labelled edit's label sits directly above it, 16 px higher.
    LabeledEdit2 = edit(this, "LabeledEdit2", {4, 16, 53, 21}, QStringLiteral("ID of the Quest (MUST be unique)"));
    LabeledEdit2Label = label(this, "LabeledEdit2Label", QStringLiteral("Quest ID"), {4, 0, 53, 13});
    LabeledEdit2Label->setBuddy(LabeledEdit2);
    LabeledEdit1 = edit(this, "LabeledEdit1", {60, 16, 277, 21},
                        QStringLiteral("Quest name without blank or any special character"));
    LabeledEdit1Label = label(this, "LabeledEdit1Label", QStringLiteral("Quest name"), {60, 0, 277, 13});
    LabeledEdit1Label->setBuddy(LabeledEdit1);
    Label1 = label(this, "Label1", QStringLiteral("Player Level"), {340, 0, 61, 13});
    SpinEdit1 = spin(this, "SpinEdit1", {340, 16, 53, 22}, 1, 75, QStringLiteral("1"));
    SpinEdit1->setToolTip(QStringLiteral("Minimum player level"));
    CheckBox1 = check(this, "CheckBox1", QStringLiteral("Repetable"), {396, 24, 97, 17});
    Button11 = button(this, "Button11", QStringLiteral("&About"), {552, 4, 75, 25});

    GroupBox3 = group(this, "GroupBox3", QStringLiteral(" Quest NPC Starter "), {4, 40, 617, 117});
    ListBox1 = new QListWidget(GroupBox3);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(4, 16, 529, 69);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Edit5 = edit(GroupBox3, "Edit5", {4, 88, 449, 21});
    Button14 = button(GroupBox3, "Button14", QStringLiteral("List"), {456, 88, 75, 21});
    Button15 = button(GroupBox3, "Button15", add, {536, 16, 75, 21});
    Button16 = button(GroupBox3, "Button16", modify, {536, 40, 75, 21});
    Button17 = button(GroupBox3, "Button17", remove, {536, 64, 75, 21});

    GroupBox4 = group(this, "GroupBox4", QStringLiteral(" Quest NPC Item Info "), {4, 160, 613, 121});
    StringGrid3 = grid(GroupBox4, "StringGrid3", 5, {8, 16, 521, 73});
    Button18 = button(GroupBox4, "Button18", add, {532, 16, 75, 21});
    Button19 = button(GroupBox4, "Button19", modify, {532, 40, 75, 21});
    Button20 = button(GroupBox4, "Button20", remove, {532, 64, 75, 21});
    Edit6 = edit(GroupBox4, "Edit6", {8, 92, 121, 21}, QStringLiteral("NPC that can give you an item"));
    Button21 = button(GroupBox4, "Button21", lookup, {132, 92, 17, 21});
    Edit7 = edit(GroupBox4, "Edit7", {152, 92, 117, 21},
                 QStringLiteral("Item needed to get an item from NPC, leave blank if none required"));
    Button22 = button(GroupBox4, "Button22", lookup, {272, 92, 17, 21});
    SpinEdit6 = spin(GroupBox4, "SpinEdit6", {292, 92, 41, 22}, 0, 0, QStringLiteral("0"));
    Edit8 = edit(GroupBox4, "Edit8", {336, 92, 109, 21}, QStringLiteral("Item Given by NPC"));
    Button23 = button(GroupBox4, "Button23", lookup, {448, 92, 17, 21});
    SpinEdit7 = spin(GroupBox4, "SpinEdit7", {468, 92, 41, 22}, 1, 1000000, QStringLiteral("1"));

    GroupBox1 = group(this, "GroupBox1", QStringLiteral(" Quest Drop Info "), {4, 284, 617, 129});
    StringGrid1 = grid(GroupBox1, "StringGrid1", 3, {8, 20, 529, 81});
    Button4 = button(GroupBox1, "Button4", add, {540, 20, 71, 25});
    Button5 = button(GroupBox1, "Button5", modify, {540, 48, 71, 25});
    Button6 = button(GroupBox1, "Button6", remove, {540, 76, 71, 25});
    Edit2 = edit(GroupBox1, "Edit2", {8, 104, 177, 21}, QStringLiteral("Mob that drop Quest Item"));
    Button1 = button(GroupBox1, "Button1", lookup, {188, 104, 17, 21});
    Edit3 = edit(GroupBox1, "Edit3", {208, 104, 177, 21}, QStringLiteral("Quest Item dropped"));
    Button2 = button(GroupBox1, "Button2", lookup, {388, 104, 17, 21});
    Edit1 = edit(GroupBox1, "Edit1", {408, 104, 109, 21}, QStringLiteral("Drop rate from 0,0001 to 100"));
    Edit1->setText(QStringLiteral("1"));

    GroupBox2 = group(this, "GroupBox2", QStringLiteral(" Quest Item Reward Info "), {4, 416, 617, 133});
    StringGrid2 = grid(GroupBox2, "StringGrid2", 4, {8, 16, 525, 85});
    Button7 = button(GroupBox2, "Button7", add, {534, 16, 75, 25});
    Button8 = button(GroupBox2, "Button8", modify, {534, 44, 75, 25});
    Button9 = button(GroupBox2, "Button9", remove, {534, 72, 75, 25});
    ComboBox4 = new QComboBox(GroupBox2);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->setGeometry(8, 104, 205, 21);
    // It has an edit part, but only the selected entry is ever read; typing adds nothing.
    ComboBox4->setEditable(true);
    ComboBox4->setInsertPolicy(QComboBox::NoInsert);
    SpinEdit3 = spin(GroupBox2, "SpinEdit3", {216, 103, 49, 22}, 1, 1000000, QStringLiteral("1"));
    Edit4 = edit(GroupBox2, "Edit4", {268, 104, 177, 21},
                 QStringLiteral("Item Reward (you must specify one reward to complete a quest)"));
    Button13 = button(GroupBox2, "Button13", lookup, {448, 104, 17, 21});
    SpinEdit2 = spin(GroupBox2, "SpinEdit2", {468, 103, 45, 22}, 1, 1000000, QStringLiteral("1"));

    CheckBox2 = check(this, "CheckBox2", QStringLiteral("Give XP"), {8, 564, 69, 17});
    Label2 = label(this, "Label2", QStringLiteral("XP amount"), {84, 548, 117, 13});
    SpinEdit4 = spin(this, "SpinEdit4", {84, 560, 121, 22}, 0, 0, QStringLiteral("0"));
    Label3 = label(this, "Label3", QStringLiteral("SP amount"), {208, 548, 117, 13});
    SpinEdit5 = spin(this, "SpinEdit5", {208, 560, 121, 22}, 0, 0, QStringLiteral("0"));
    Button10 = button(this, "Button10", QStringLiteral("&Setup"), {412, 584, 105, 25});
    Button12 = button(this, "Button12", QStringLiteral("&Exit"), {520, 584, 105, 25});

    QWidget* const tabOrder[] = {
        Button3,   LabeledEdit2, LabeledEdit1, SpinEdit1, CheckBox1, Button11,  ListBox1,  Edit5,     Button14,
        Button15,  Button16,     Button17,     StringGrid3, Button18, Button19,  Button20,  Edit6,     Button21,
        Edit7,     Button22,     SpinEdit6,    Edit8,     Button23,  SpinEdit7, StringGrid1, Button4,  Button5,
        Button6,   Edit2,        Button1,      Edit3,     Button2,   Edit1,     StringGrid2, Button7,  Button8,
        Button9,   ComboBox4,    SpinEdit3,    Edit4,     Button13,  SpinEdit2, CheckBox2, SpinEdit4, SpinEdit5,
        Button10,  Button12};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    Button3->setFocus();

    setColumnWidths(StringGrid1, DropColumns);
    setColumnWidths(StringGrid2, RewardColumns);
    setColumnWidths(StringGrid3, ExchangeColumns);
    StringGrid1->setResizable(true, true);
    StringGrid2->setResizable(true, false);
    StringGrid3->setResizable(false, false);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
    connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
    connect(Button14, &QPushButton::clicked, this, &TForm1::Button14Click);
    connect(Button15, &QPushButton::clicked, this, &TForm1::Button15Click);
    connect(Button16, &QPushButton::clicked, this, &TForm1::Button16Click);
    connect(Button17, &QPushButton::clicked, this, &TForm1::Button17Click);
    connect(Button18, &QPushButton::clicked, this, &TForm1::Button18Click);
    connect(Button19, &QPushButton::clicked, this, &TForm1::Button19Click);
    connect(Button20, &QPushButton::clicked, this, &TForm1::Button20Click);
    connect(Button21, &QPushButton::clicked, this, &TForm1::Button21Click);
    connect(Button22, &QPushButton::clicked, this, &TForm1::Button22Click);
    connect(Button23, &QPushButton::clicked, this, &TForm1::Button23Click);
    connect(StringGrid1, &TStringGrid::cellClick, this, &TForm1::StringGrid1Click);
    connect(StringGrid2, &TStringGrid::cellClick, this, &TForm1::StringGrid2Click);
    connect(StringGrid3, &TStringGrid::cellClick, this, &TForm1::StringGrid3Click);
    // Only the user's own changes of the selection count as a click.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_updatingList)
            ListBox1Click();
    });
}

// ---- Activation, settings and the other windows

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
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

void TForm1::FormActivate()
{
    Messages::guarded([this] {
        if (LoadSettings(m_settings)) {
            mySQLClient1->Hostname = m_settings.hostname;
            mySQLClient1->Username = m_settings.admin;
            mySQLClient1->Password = m_settings.pass;
            mySQLClient1->Database = m_settings.dbname;
            mySQLClient1->DLLPath = QString();
            mySQLClient1->Connect();
        } else if (Form2) {
            Form2->show();
            Form2->raise();
            Form2->activateWindow();
        }
        writeGridHeadings();
    });
}

void TForm1::writeGridHeadings()
{
    writeHeadings(StringGrid1, DropColumns);
    writeHeadings(StringGrid2, RewardColumns);
    writeHeadings(StringGrid3, ExchangeColumns);
}

void TForm1::mySQLClient1Connect(QObject*) {}

void TForm1::mySQLClient1ConnectError(QObject*, const QString& msg)
{
    Messages::show(QStringLiteral("Connection Failure : ") + msg + QStringLiteral(", check parameters"),
                   QStringLiteral("DB connection test"));
}

void TForm1::Button3Click()
{
    const TQuestDefinition quest = questDefinition();
    Messages::guarded([&] { CompileQuest(quest, m_settings.path, m_decimalSeparator); });
}

// ---- Lookups

void TForm1::startLookup(Lookup lookup)
{
    // The selection windows are created after this one and may come and go: bound per lookup.
    for (int w = 0; w < LookupWindowCount; ++w)
        m_lookups->setTarget(LookupWindow(w), selectionForm(LookupWindow(w)));
    m_lookups->start(lookup);
}

void TForm1::Button1Click()
{
    startLookup(Lookup::Monster);
}

void TForm1::Button2Click()
{
    startLookup(Lookup::QuestItem);
}

void TForm1::Button13Click()
{
    startLookup(Lookup::RewardItem);
}

void TForm1::Button14Click()
{
    startLookup(Lookup::NpcStarter);
}

void TForm1::Button21Click()
{
    startLookup(Lookup::NpcTalk);
}

void TForm1::Button22Click()
{
    startLookup(Lookup::ItemNeeded);
}

void TForm1::Button23Click()
{
    startLookup(Lookup::ItemGiven);
}

void TForm1::Button10Click()
{
    if (!Form2)
        return;
    Form2->LabeledEdit1->setText(m_settings.dbname);
    Form2->LabeledEdit2->setText(m_settings.admin);
    Form2->LabeledEdit3->setText(m_settings.pass);
    Form2->LabeledEdit4->setText(m_settings.path);
    Form2->LabeledEdit5->setText(m_settings.hostname);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::Button11Click()
{
    if (!Form3)
        return;
    Form3->show();
    Form3->raise();
    Form3->activateWindow();
}

void TForm1::Button12Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closed();
}

// ---- The quest in the controls

TQuestDefinition TForm1::questDefinition() const
{
    TQuestDefinition quest;
    quest.Name = LabeledEdit1->text();
    quest.Id = LabeledEdit2->text();
    quest.MinLevel = SpinEdit1->text();
    quest.Repeatable = CheckBox1->isChecked();
    quest.GiveXp = CheckBox2->isChecked();
    quest.Xp = SpinEdit4->text();
    quest.Sp = SpinEdit5->text();
    // Rows 1 to RowCount - 2: the heading row and the entry row are not part of a table.
    for (int r = 1; r < StringGrid1->rowCount() - 1; ++r)
        quest.Drops.append({StringGrid1->cell(0, r), StringGrid1->cell(1, r), StringGrid1->cell(2, r)});
    for (int r = 1; r < StringGrid2->rowCount() - 1; ++r)
        quest.Rewards.append(
            {StringGrid2->cell(0, r), StringGrid2->cell(1, r), StringGrid2->cell(2, r), StringGrid2->cell(3, r)});
    for (int i = 0; i < ListBox1->count(); ++i)
        quest.StarterNpcs.append(ListBox1->item(i)->text());
    for (int r = 1; r < StringGrid3->rowCount() - 1; ++r)
        quest.Exchanges.append({StringGrid3->cell(0, r), StringGrid3->cell(1, r), StringGrid3->cell(2, r),
                                StringGrid3->cell(3, r), StringGrid3->cell(4, r)});
    return quest;
}

void TForm1::showDefinition(const TQuestDefinition& quest)
{
    LabeledEdit1->setText(quest.Name);
    LabeledEdit2->setText(quest.Id);
    SpinEdit1->setText(quest.MinLevel);
    CheckBox1->setChecked(quest.Repeatable);
    CheckBox2->setChecked(quest.GiveXp);
    SpinEdit4->setText(quest.Xp);
    SpinEdit5->setText(quest.Sp);

    const auto rebuild = [](TStringGrid* grid, qsizetype rows) {
        grid->setRowCount(1); // drops every data cell; the heading row stays
        grid->setGridRowCount(int(rows) + 2);
        grid->setSelectedRow(1);
        grid->scrollToTop(); // the heading row is an ordinary row and scrolls like one
    };
    rebuild(StringGrid1, quest.Drops.size());
    for (int r = 0; r < quest.Drops.size(); ++r) {
        const TDropRow& d = quest.Drops[r];
        const QString cells[] = {d.Monster, d.QuestItem, d.DropRate};
        for (int c = 0; c < 3; ++c)
            StringGrid1->setCell(c, r + 1, cells[c]);
    }
    rebuild(StringGrid2, quest.Rewards.size());
    for (int r = 0; r < quest.Rewards.size(); ++r) {
        const TRewardRow& w = quest.Rewards[r];
        const QString cells[] = {w.QuestItem, w.QuestItemCount, w.RewardItem, w.RewardItemCount};
        for (int c = 0; c < 4; ++c)
            StringGrid2->setCell(c, r + 1, cells[c]);
    }
    rebuild(StringGrid3, quest.Exchanges.size());
    for (int r = 0; r < quest.Exchanges.size(); ++r) {
        const TExchangeRow& e = quest.Exchanges[r];
        const QString cells[] = {e.Npc, e.ItemNeeded, e.ItemNeededCount, e.ItemReward, e.ItemRewardCount};
        for (int c = 0; c < 5; ++c)
            StringGrid3->setCell(c, r + 1, cells[c]);
    }

    m_updatingList = true;
    ListBox1->clear();
    ListBox1->addItems(quest.StarterNpcs);
    m_updatingList = false;

    // The choices the "Add" buttons would have appended for this quest: drops, then exchanges.
    ComboBox4->clear();
    for (const TDropRow& d : quest.Drops)
        appendQuestItemChoice(d.QuestItem);
    for (const TExchangeRow& e : quest.Exchanges)
        appendQuestItemChoice(e.ItemReward);
    ComboBox4->setCurrentIndex(-1);
}

// ---- Drafts

bool TForm1::loadDraft(const QString& path)
{
    TQuestDefinition quest;
    try {
        quest = loadDraftFile(path);
    } catch (const DraftError& e) {
        Messages::error(e.text());
        return false;
    } catch (const OrvaneError& e) {
        Messages::error(e.text());
        return false;
    }
    showDefinition(quest);
    return true;
}

bool TForm1::saveDraft(const QString& path)
{
    const TQuestDefinition quest = questDefinition();
    return Messages::guarded([&] { saveDraftFile(path, quest); });
}

void TForm1::openDraftClick()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open draft"), QString(),
                                                      QStringLiteral("Quest drafts (*.json);;All files (*)"));
    if (!path.isEmpty())
        loadDraft(path);
}

void TForm1::saveDraftClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save draft"), QString(),
                                                      QStringLiteral("Quest drafts (*.json);;All files (*)"));
    if (!path.isEmpty())
        saveDraft(path);
}

// ---- Table editing

void TForm1::appendQuestItemChoice(const QString& item)
{
    // Appending to an empty combo box would select the new entry; a choice is made only by
    // the user, a reward row click or a reward reset.
    const int selected = ComboBox4->currentIndex();
    ComboBox4->addItem(item);
    if (selected < 0)
        ComboBox4->setCurrentIndex(-1);
}

void TForm1::selectFirstQuestItemChoice()
{
    ComboBox4->setCurrentIndex(ComboBox4->count() > 0 ? 0 : -1);
}

void TForm1::removeSelectedRow(TStringGrid* grid)
{
    // The entry row stays the final, empty row: with rows in the table, it is not removed.
    const int row = grid->selectedRow();
    if (grid->rowCount() > 2 && row == grid->rowCount() - 1)
        return;
    DeleteGridRow(grid, row);
}

void TForm1::writeDropRow(int row)
{
    StringGrid1->setCell(0, row, Edit2->text());
    StringGrid1->setCell(1, row, Edit3->text());
    StringGrid1->setCell(2, row, Edit1->text());
}

void TForm1::resetDropInputs()
{
    Edit1->setText(QStringLiteral("1"));
    Edit2->clear();
    Edit3->clear();
}

void TForm1::Button4Click()
{
    if (Edit2->text().isEmpty() || Edit3->text().isEmpty())
        return;
    const int entry = StringGrid1->rowCount() - 1;
    writeDropRow(entry);
    appendQuestItemChoice(Edit3->text());
    resetDropInputs();
    StringGrid1->setGridRowCount(entry + 2);
}

void TForm1::Button5Click()
{
    writeDropRow(StringGrid1->selectedRow());
    resetDropInputs();
}

void TForm1::Button6Click()
{
    removeSelectedRow(StringGrid1);
}

void TForm1::StringGrid1Click()
{
    const int row = StringGrid1->selectedRow();
    Edit2->setText(StringGrid1->cell(0, row));
    Edit3->setText(StringGrid1->cell(1, row));
    Edit1->setText(StringGrid1->cell(2, row));
}

void TForm1::writeRewardRow(int row)
{
    const int choice = ComboBox4->currentIndex();
    StringGrid2->setCell(0, row, choice >= 0 ? ComboBox4->itemText(choice) : QString());
    StringGrid2->setCell(1, row, SpinEdit3->text());
    StringGrid2->setCell(2, row, Edit4->text());
    StringGrid2->setCell(3, row, SpinEdit2->text());
}

void TForm1::resetRewardInputs()
{
    // "0" lies below the fields' minimum and stays shown until an arrow or an edit moves it.
    SpinEdit3->setText(QStringLiteral("0"));
    SpinEdit2->setText(QStringLiteral("0"));
    Edit4->clear();
    selectFirstQuestItemChoice();
}

void TForm1::Button7Click()
{
    if (Edit4->text().isEmpty())
        return;
    const int entry = StringGrid2->rowCount() - 1;
    writeRewardRow(entry);
    resetRewardInputs();
    StringGrid2->setGridRowCount(entry + 2);
}

void TForm1::Button8Click()
{
    writeRewardRow(StringGrid2->selectedRow());
    resetRewardInputs();
}

void TForm1::Button9Click()
{
    removeSelectedRow(StringGrid2);
}

void TForm1::StringGrid2Click()
{
    const int row = StringGrid2->selectedRow();
    const QString item = StringGrid2->cell(0, row);
    int choice = -1;
    for (int i = 0; i < ComboBox4->count(); ++i) {
        if (ComboBox4->itemText(i).compare(item, Qt::CaseInsensitive) == 0) {
            choice = i;
            break;
        }
    }
    ComboBox4->setCurrentIndex(choice);
    SpinEdit3->setText(StringGrid2->cell(1, row));
    Edit4->setText(StringGrid2->cell(2, row));
    SpinEdit2->setText(StringGrid2->cell(3, row));
}

void TForm1::writeExchangeRow(int row)
{
    StringGrid3->setCell(0, row, Edit6->text());
    StringGrid3->setCell(1, row, Edit7->text());
    StringGrid3->setCell(2, row, SpinEdit6->text());
    StringGrid3->setCell(3, row, Edit8->text());
    StringGrid3->setCell(4, row, SpinEdit7->text());
}

void TForm1::resetExchangeInputs()
{
    SpinEdit6->setText(QStringLiteral("1"));
    SpinEdit7->setText(QStringLiteral("1"));
    Edit6->clear();
    Edit7->clear();
    Edit8->clear();
}

void TForm1::Button18Click()
{
    if (Edit6->text().isEmpty() || Edit8->text().isEmpty())
        return;
    const int entry = StringGrid3->rowCount() - 1;
    writeExchangeRow(entry);
    appendQuestItemChoice(Edit8->text());
    resetExchangeInputs();
    StringGrid3->setGridRowCount(entry + 2);
}

void TForm1::Button19Click()
{
    writeExchangeRow(StringGrid3->selectedRow());
    resetExchangeInputs();
}

void TForm1::Button20Click()
{
    removeSelectedRow(StringGrid3);
}

void TForm1::StringGrid3Click()
{
    const int row = StringGrid3->selectedRow();
    Edit6->setText(StringGrid3->cell(0, row));
    Edit7->setText(StringGrid3->cell(1, row));
    SpinEdit6->setText(StringGrid3->cell(2, row));
    Edit8->setText(StringGrid3->cell(3, row));
    SpinEdit7->setText(StringGrid3->cell(4, row));
}

void TForm1::Button15Click()
{
    if (!Edit5->text().isEmpty()) {
        m_updatingList = true;
        ListBox1->addItem(Edit5->text());
        m_updatingList = false;
    }
    Edit5->clear();
}

void TForm1::Button16Click()
{
    m_updatingList = true;
    const int selected = selectedIndex(ListBox1);
    if (selected >= 0) {
        ListBox1->item(selected)->setText(Edit5->text());
    } else {
        ListBox1->addItem(Edit5->text());
        ListBox1->clearSelection();
    }
    m_updatingList = false;
    Edit5->clear();
}

void TForm1::Button17Click()
{
    const int selected = selectedIndex(ListBox1);
    if (selected < 0)
        return;
    m_updatingList = true;
    delete ListBox1->takeItem(selected);
    // Nothing is selected after a removal, as before any click.
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    m_updatingList = false;
}

void TForm1::ListBox1Click()
{
    const int selected = selectedIndex(ListBox1);
    if (selected >= 0)
        Edit5->setText(ListBox1->item(selected)->text());
}

// ---- Script preview

void TForm1::previewClick()
{
    if (!m_preview) {
        m_preview = new TPreviewForm(this);
        m_preview->setWindowFlag(Qt::Window);
        // Beside the main window where the screen has room, so quest and script are read together.
        QPoint place(frameGeometry().right() + 8, frameGeometry().top());
        if (const QScreen* screen = this->screen()) {
            const QRect room = screen->availableGeometry();
            place.setX(qMax(room.left(), qMin(place.x(), room.right() - m_preview->frameGeometry().width())));
        }
        m_preview->move(place);
        connect(m_preview, &TPreviewForm::findingActivated, this, &TForm1::showFinding);
        // Reading the controls costs a pass over the tables, so it waits for a pause in typing.
        m_previewTimer.setSingleShot(true);
        m_previewTimer.setInterval(250);
        connect(&m_previewTimer, &QTimer::timeout, this, &TForm1::updatePreview);
        watchQuestChanges();
    }
    m_preview->setDecimalSeparator(m_decimalSeparator);
    m_preview->setQuest(questDefinition());
    m_preview->refreshNow();
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
}

void TForm1::watchQuestChanges()
{
    const auto changed = [this] {
        if (m_preview && m_preview->isVisible()) m_previewTimer.start();
    };
    for (QLineEdit* edit : findChildren<QLineEdit*>()) connect(edit, &QLineEdit::textChanged, this, changed);
    for (QCheckBox* box : {CheckBox1, CheckBox2}) connect(box, &QCheckBox::toggled, this, changed);
    const QList<QAbstractItemModel*> models{StringGrid1->model(), StringGrid2->model(), StringGrid3->model(),
                                            ListBox1->model()};
    for (QAbstractItemModel* model : models) {
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    }
}

void TForm1::updatePreview()
{
    if (!m_preview) return;
    m_preview->setDecimalSeparator(m_decimalSeparator);
    m_preview->setQuest(questDefinition());
}

// Takes the user to the value a finding names: the field, or the table row and cell.
void TForm1::showFinding(const QuestFinding& finding)
{
    using Area = QuestFinding::Area;
    QWidget* field = nullptr;
    switch (finding.area) {
    case Area::Name: field = LabeledEdit1; break;
    case Area::Id: field = LabeledEdit2; break;
    case Area::MinLevel: field = SpinEdit1; break;
    case Area::Xp: field = SpinEdit4; break;
    case Area::Sp: field = SpinEdit5; break;
    case Area::Starters:
        if (finding.row >= 1 && finding.row <= ListBox1->count()) ListBox1->setCurrentRow(finding.row - 1);
        field = ListBox1;
        break;
    case Area::Drops:
    case Area::Rewards:
    case Area::Exchanges: {
        TStringGrid* grid = finding.area == Area::Drops     ? StringGrid1
                            : finding.area == Area::Rewards ? StringGrid2
                                                            : StringGrid3;
        // Data row r is grid row r: row 0 holds the headings.
        if (finding.row >= 1 && finding.row <= grid->rowCount() - 2)
            grid->setCurrentCell(finding.row, qBound(0, finding.column, grid->columnCount() - 1));
        field = grid;
        break;
    }
    }
    raise();
    activateWindow();
    if (field) field->setFocus(Qt::OtherFocusReason);
}
