#include "questselection.h"

#include "questgen.h"
#include "windowplace.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSize>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

using W = LookupWindow;

// clang-format off
const std::array<SelectionWindowDefinition, LookupWindowCount> SelectionWindowTable = {{
//   window      name      caption                        sorted left top  outer size  edit            double click
    {W::TForm4,  "Form4",  "Monster Selection",           true,  296, 545, 496, 453, &TForm1::Edit2, false},
    {W::TForm5,  "Form5",  "Quest Item Selection",        true,  373, 243, 496, 453, &TForm1::Edit3, false},
    {W::TForm6,  "Form6",  "Items Selection",             true,  308, 220, 496, 454, &TForm1::Edit4, false},
    {W::TForm7,  "Form7",  "NPC Starter Selection",       true,  393, 195, 496, 453, &TForm1::Edit5, true},
    {W::TForm8,  "Form8",  "NPC Talk Selection",          false, 278, 136, 496, 453, &TForm1::Edit6, false},
    {W::TForm9,  "Form9",  "Quest Item Needed for NPC",   false, 192, 107, 496, 453, &TForm1::Edit7, false},
    {W::TForm10, "Form10", "Quest Item Reward from NPC",  false, 192, 107, 496, 453, &TForm1::Edit8, false},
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

constexpr int LineHeight = 13;

// The order of a sorted list: the case-folded texts compared unit by unit. ASCII, nearly every
// name of a game database, folds inline, so no folded copy of an entry is ever kept.
bool foldedLess(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ua = pa[i].unicode(), ub = pb[i].unicode();
        if (ua == ub)
            continue;
        if ((ua | ub) >= 0x80) {
            // Folding may join a surrogate pair: compare the exact way for such texts.
            if (pa[i].isSurrogate() || pb[i].isSurrogate())
                return a.toCaseFolded() < b.toCaseFolded();
            ua = char16_t(QChar::toCaseFolded(char32_t(ua)));
            ub = char16_t(QChar::toCaseFolded(char32_t(ub)));
        } else {
            ua = ua >= u'A' && ua <= u'Z' ? char16_t(ua + 32) : ua;
            ub = ub >= u'A' && ub <= u'Z' ? char16_t(ub + 32) : ub;
        }
        if (ua != ub)
            return ua < ub;
    }
    return a.size() < b.size();
}

} // namespace

LookupWindow lookupWindow(Lookup lookup)
{
    return std::find_if(std::begin(LookupWindows), std::end(LookupWindows),
                        [lookup](const auto& pair) { return pair.first == lookup; })
        ->second;
}

// ---- The list

TSelectionListModel::TSelectionListModel(bool sorted, QObject* parent) : QAbstractListModel(parent), m_sorted(sorted) {}

int TSelectionListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_filtered ? m_shown.size() : m_rows.size());
}

QVariant TSelectionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_rows[std::size_t(heldRow(index.row()))].text;
    if (role == Qt::SizeHintRole)
        return QSize(0, LineHeight);
    return {};
}

QString TSelectionListModel::entry(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[std::size_t(heldRow(row))].text : QString();
}

QStringList TSelectionListModel::entries() const
{
    QStringList list;
    list.reserve(qsizetype(m_rows.size()));
    for (const Row& r : m_rows)
        list.append(r.text);
    return list;
}

int TSelectionListModel::shownRow(int held) const
{
    if (!m_filtered)
        return held;
    const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), held);
    return it != m_shown.end() && *it == held ? int(it - m_shown.begin()) : -1;
}

template <typename Change> void TSelectionListModel::changeLayout(Change change)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<int> held;
    held.reserve(std::size_t(from.size()));
    for (const QModelIndex& index : from)
        held.push_back(index.isValid() ? heldRow(index.row()) : -1);

    const std::vector<int> newRowOf = change();

    QModelIndexList to;
    to.reserve(from.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        const int row = held[i] < 0 ? -1 : shownRow(newRowOf.empty() ? held[i] : newRowOf[std::size_t(held[i])]);
        to.append(row < 0 ? QModelIndex() : index(row));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TSelectionListModel::setFilter(const ListFilter& filter)
{
    changeLayout([&] {
        const bool narrowing = m_filtered && filter.narrows(m_filter);
        m_filter = filter;
        m_filtered = !filter.isEmpty();
        if (!m_filtered) {
            m_shown.clear();
        } else if (narrowing) {
            // Typing on only ever narrows what is shown: the rest need not be looked at again.
            std::erase_if(m_shown, [this](int held) { return !m_filter.matches(m_rows[std::size_t(held)].text); });
        } else {
            m_shown.clear();
            for (std::size_t i = 0; i < m_rows.size(); ++i) {
                if (m_filter.matches(m_rows[i].text))
                    m_shown.push_back(int(i));
            }
        }
        return std::vector<int>();
    });
}

void TSelectionListModel::addEntries(const QStringList& entries)
{
    QStringList claimed;
    claimed.reserve(entries.size());
    for (const QString& e : entries) {
        if (claim(CaselessText(e)))
            claimed.append(e);
    }
    addClaimed(claimed);
}

void TSelectionListModel::addClaimed(const QStringList& entries)
{
    if (entries.isEmpty())
        return;
    std::vector<Row> added;
    added.reserve(std::size_t(entries.size()));
    for (const QString& e : entries)
        added.push_back({e});

    const auto byKey = [](const Row& a, const Row& b) { return foldedLess(a.text, b.text); };
    // The statements sort by name already, so a batch is mostly in order: checked in one pass.
    if (m_sorted && !std::is_sorted(added.begin(), added.end(), byKey))
        std::stable_sort(added.begin(), added.end(), byKey);

    // New rows go to the end first, so that selection and current entry stay on their rows;
    // while filtered, only those that pass are shown.
    const int before = int(m_rows.size());
    std::vector<int> passed;
    if (m_filtered) {
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (m_filter.matches(added[i].text))
                passed.push_back(before + int(i));
        }
    }
    const int shownBefore = rowCount();
    const int shownAdded = m_filtered ? int(passed.size()) : int(added.size());
    if (shownAdded > 0)
        beginInsertRows(QModelIndex(), shownBefore, shownBefore + shownAdded - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    m_shown.insert(m_shown.end(), passed.begin(), passed.end());
    if (shownAdded > 0)
        endInsertRows();
    if (!m_sorted || before == 0)
        return;

    // One merge of the old run and the sorted batch; the views follow the moved rows.
    changeLayout([&] {
        std::vector<int> order(m_rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::inplace_merge(order.begin(), order.begin() + before, order.end(), [this](int a, int b) {
            return foldedLess(m_rows[std::size_t(a)].text, m_rows[std::size_t(b)].text);
        });
        std::vector<Row> merged;
        merged.reserve(m_rows.size());
        std::vector<int> newRowOf(m_rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            newRowOf[std::size_t(order[i])] = int(i);
            merged.push_back(std::move(m_rows[std::size_t(order[i])]));
        }
        m_rows = std::move(merged);
        for (int& held : m_shown)
            held = newRowOf[std::size_t(held)];
        std::sort(m_shown.begin(), m_shown.end());
        return newRowOf;
    });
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

    // The filter line lies over the list's bottom edge, so the list keeps its place and size.
    m_filterLine = new QFrame(this);
    m_filterLine->setObjectName(QStringLiteral("filterLine"));
    m_filterLine->setFrameShape(QFrame::Box);
    m_filterLine->setAutoFillBackground(true);
    const QRect list = ListBox1->geometry();
    m_filterLine->setGeometry(list.x(), list.bottom() + 1 - FilterLineHeight, list.width(), FilterLineHeight);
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

bool TSelectionForm::eventFilter(QObject* watched, QEvent* event)
{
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
