#include "ui/questselection.h"

#include "ui/questgen.h"
#include "ui/windowplace.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

using W = LookupWindow;

// clang-format off
const std::array<SelectionWindowDefinition, LookupWindowCount> SelectionWindowTable = {{
//   window      name      caption                        sorted left top  outer size  edit            button            double click
    {W::TForm4,  "Form4",  "Monster Selection",           true,  296, 545, 496, 453, &TForm1::Edit2, &TForm1::Button1,  false},
    {W::TForm5,  "Form5",  "Quest Item Selection",        true,  373, 243, 496, 453, &TForm1::Edit3, &TForm1::Button2,  false},
    {W::TForm6,  "Form6",  "Items Selection",             true,  308, 220, 496, 454, &TForm1::Edit4, &TForm1::Button13, false},
    {W::TForm7,  "Form7",  "NPC Starter Selection",       true,  393, 195, 496, 453, &TForm1::Edit5, &TForm1::Button14, true},
    {W::TForm8,  "Form8",  "NPC Talk Selection",          false, 278, 136, 496, 453, &TForm1::Edit6, &TForm1::Button21, false},
    {W::TForm9,  "Form9",  "Quest Item Needed for NPC",   false, 192, 107, 496, 453, &TForm1::Edit7, &TForm1::Button22, false},
    {W::TForm10, "Form10", "Quest Item Reward from NPC",  false, 192, 107, 496, 453, &TForm1::Edit8, &TForm1::Button23, false},
}};
// clang-format on

namespace {

// The window each lookup fills; the three links of the reward item chain fill one.
// clang-format off
constexpr std::pair<Lookup, LookupWindow> LookupWindows[] = {
    {Lookup::Monster,      W::TForm4},
    {Lookup::QuestItem,    W::TForm5},
    {Lookup::RewardItem,   W::TForm6},
    {Lookup::RewardWeapon, W::TForm6},
    {Lookup::RewardArmor,  W::TForm6},
    {Lookup::NpcStarter,   W::TForm7},
    {Lookup::NpcTalk,      W::TForm8},
    {Lookup::ItemNeeded,   W::TForm9},
    {Lookup::ItemGiven,    W::TForm10},
};
// clang-format on
static_assert(std::size(LookupWindows) == LookupCount);

} // namespace

LookupWindow lookupWindow(Lookup lookup)
{
    return std::find_if(std::begin(LookupWindows), std::end(LookupWindows),
                        [lookup](const auto& pair) { return pair.first == lookup; })
        ->second;
}

// ---- The window

namespace {

constexpr int FilterLineHeight = 20;

// Text that goes to the filter: what a key types, not a shortcut or a control key. A blank
// only goes on a filter begun: alone it selects the current entry, as lists do.
bool typesFilterText(const QKeyEvent& key, bool filtering)
{
    const QString text = key.text();
    if (text.isEmpty() || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    if (!filtering && text.trimmed().isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

} // namespace

TSelectionForm::TSelectionForm(LookupWindow window, QWidget* parent)
    : QWidget(parent, Qt::Window), m_definition(SelectionWindowTable[std::size_t(window)])
{
    setObjectName(QLatin1String(m_definition.objectName));
    // The layout gives every line the height of the first: the view never measures the others.
    setupUi(this);
    setWindowTitle(QLatin1String(m_definition.caption));
    placeWindow(this, m_definition.left, m_definition.top, m_definition.outerWidth, m_definition.outerHeight);
    applyWindowFont(this);

    m_model = new TSelectionListModel(m_definition.sorted, this);
    ListBox1->setModel(m_model);

    // The window holds only its list, which takes whatever room the window is given; the margins
    // keep it where the layout file places it, so the window opens as drawn.
    const QRect placed = ListBox1->geometry();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(placed.left(), placed.top(), width() - placed.right() - 1,
                               height() - placed.bottom() - 1);
    layout->addWidget(ListBox1);

    // The filter line lies over the list's bottom edge, so the list keeps its place and size.
    m_filterLine = new QFrame(this);
    m_filterLine->setObjectName(QStringLiteral("filterLine"));
    m_filterLine->setFrameShape(QFrame::Box);
    m_filterLine->setAutoFillBackground(true);
    placeFilterLine();
    m_filterEdit = new QLineEdit(m_filterLine);
    m_filterEdit->setObjectName(QStringLiteral("filterEdit"));
    m_filterEdit->setFrame(false);
    m_filterCount = new QLabel(m_filterLine);
    m_filterCount->setObjectName(QStringLiteral("filterCount"));
    auto* row = new QHBoxLayout(m_filterLine);
    row->setContentsMargins(2, 1, 4, 1);
    row->addWidget(m_filterEdit, 1);
    row->addWidget(m_filterCount);
    m_filterLine->hide();
    ListBox1->installEventFilter(this);
    m_filterEdit->installEventFilter(this);
    connect(m_filterEdit, &QLineEdit::textChanged, this, &TSelectionForm::applyFilter);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TSelectionForm::showCount);

    // A click, also on the entry already selected, and every move of the selection by keys.
    connect(ListBox1, &QAbstractItemView::clicked, this, &TSelectionForm::ListBox1Click);
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_quiet)
            ListBox1Click();
    });
    if (m_definition.doubleClickAddsStarter)
        connect(ListBox1, &QAbstractItemView::doubleClicked, this, &TSelectionForm::ListBox1DblClick);
}

TSelectionForm::~TSelectionForm() = default;

void TSelectionForm::showLookupWindow()
{
    // Beside the main window, so it covers neither the box it fills nor the window before it.
    if (m_anchor && m_anchor->isVisible() && !m_placed) {
        const QScreen* screen = m_anchor->screen();
        const QRect outer = m_anchor->frameGeometry();
        const QSize size = this->size() + ClassicFrame;
        const int step = 28 * int(m_definition.window);
        if (screen) {
            // Narrower beside than over: its list is as useful at half the width.
            const QRect beside = besideWindow(outer, size, screen->availableGeometry(), step, size.width() / 2);
            move(beside.topLeft());
            resize(beside.size() - ClassicFrame);
        }
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

bool TSelectionForm::containsEntry(const QString& entry) const
{
    return m_model->contains(entry);
}

bool TSelectionForm::claimEntry(const CaselessText& key)
{
    return m_model->claim(key);
}

void TSelectionForm::expectEntries(qsizetype rows)
{
    m_model->reserve(rows);
}

void TSelectionForm::addNewEntries(const QStringList& entries)
{
    m_quiet = true;
    m_model->addEntries(entries);
    m_quiet = false;
}

void TSelectionForm::addEntries(const QStringList& entries)
{
    // Entries moving under the selection are no choice of the user's: the edit keeps its text.
    m_quiet = true;
    m_model->addClaimed(entries);
    m_quiet = false;
}

QString TSelectionForm::selectedEntry() const
{
    const QModelIndexList selected = ListBox1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : m_model->entry(selected.front().row());
}

void TSelectionForm::ListBox1Click()
{
    // Without a selected entry there is nothing to copy: the edit keeps its text.
    if (!ListBox1->selectionModel()->hasSelection())
        return;
    m_chosen = selectedEntry();
    emit entryChosen(m_chosen);
}

void TSelectionForm::ListBox1DblClick()
{
    ListBox1Click();
    emit entryDoubleClicked(selectedEntry());
}

// ---- Filter and keys

void TSelectionForm::placeFilterLine()
{
    const QRect list = ListBox1->geometry();
    m_filterLine->setGeometry(list.x(), list.bottom() + 1 - FilterLineHeight, list.width(), FilterLineHeight);
}

bool TSelectionForm::eventFilter(QObject* watched, QEvent* event)
{
    // The line lies over the list's bottom edge wherever the window's size puts that.
    if (watched == ListBox1 && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeFilterLine();
    if (event->type() != QEvent::KeyPress || (watched != ListBox1 && watched != m_filterEdit))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool filtering = !m_filterLine->isHidden();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pickCurrent();
        return true;
    case Qt::Key_Escape:
        if (filtering)
            closeFilter();
        else
            close();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The list moves within what the filter shows, also while the filter line has the focus.
        if (watched == m_filterEdit) {
            QCoreApplication::sendEvent(ListBox1, event);
            return true;
        }
        return false;
    case Qt::Key_Backspace:
        if (watched == ListBox1 && filtering) {
            m_filterEdit->setFocus();
            QCoreApplication::sendEvent(m_filterEdit, event);
            return true;
        }
        return false;
    default:
        break;
    }
    if (watched == ListBox1 && typesFilterText(*key, filtering)) {
        openFilter();
        m_filterEdit->end(false);
        m_filterEdit->insert(key->text());
        return true;
    }
    return false;
}

void TSelectionForm::openFilter()
{
    if (m_filterLine->isHidden()) {
        ListBox1->keepBottomClear(FilterLineHeight - ListBox1->frameWidth());
        m_filterLine->show();
        m_filterLine->raise();
        showCount();
    }
    m_filterEdit->setFocus();
}

void TSelectionForm::closeFilter()
{
    m_filterEdit->clear();
    m_filterLine->hide();
    ListBox1->keepBottomClear(0);
    ListBox1->setFocus();
    ListBox1->scrollTo(ListBox1->currentIndex());
}

void TSelectionForm::applyFilter(const QString& typed)
{
    // Hiding or showing entries is no choice of the user's: the main window's edit keeps its text.
    m_quiet = true;
    m_model->setFilter(ListFilter(typed));
    QItemSelectionModel* selection = ListBox1->selectionModel();
    if (!selection->hasSelection() && !m_chosen.isEmpty()) {
        // The chosen entry shown again is selected again, as it was before the filter hid it.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->entry(row) == m_chosen) {
                selection->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
                break;
            }
        }
    }
    // Arrow keys and Enter start from the first entry shown when none is current.
    if (!ListBox1->currentIndex().isValid() && m_model->rowCount() > 0)
        selection->setCurrentIndex(m_model->index(0), QItemSelectionModel::NoUpdate);
    m_quiet = false;
    ListBox1->scrollTo(ListBox1->currentIndex());
    showCount();
}

void TSelectionForm::showCount()
{
    if (m_filterLine->isHidden())
        return;
    const QLocale numbers(QLocale::English);
    m_filterCount->setText(
        QStringLiteral("%1 of %2").arg(numbers.toString(m_model->rowCount()), numbers.toString(m_model->entryCount())));
    // The count's width changes with its digits: laid out now, before the line is painted.
    m_filterLine->layout()->activate();
}

void TSelectionForm::pickCurrent()
{
    const QModelIndex current = ListBox1->currentIndex();
    if (!current.isValid())
        return;
    m_quiet = true;
    ListBox1->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    m_quiet = false;
    if (m_definition.doubleClickAddsStarter)
        ListBox1DblClick();
    else
        ListBox1Click();
}
