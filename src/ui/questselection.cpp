#include "questselection.h"

#include "questgen.h"
#include "windowplace.h"

#include <QLineEdit>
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
        if (ua == ub) continue;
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
        if (ua != ub) return ua < ub;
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

TSelectionListModel::TSelectionListModel(bool sorted, QObject* parent) : QAbstractListModel(parent), m_sorted(sorted)
{
}

int TSelectionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TSelectionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_rows[std::size_t(index.row())].text;
    if (role == Qt::SizeHintRole)
        return QSize(0, LineHeight);
    return {};
}

QString TSelectionListModel::entry(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].text : QString();
}

QStringList TSelectionListModel::entries() const
{
    QStringList list;
    list.reserve(qsizetype(m_rows.size()));
    for (const Row& r : m_rows)
        list.append(r.text);
    return list;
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

    // New rows go to the end first, so that selection and current entry stay on their rows.
    const int before = int(m_rows.size());
    beginInsertRows(QModelIndex(), before, before + int(added.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
    if (!m_sorted || before == 0)
        return;

    // One merge of the old run and the sorted batch; the views follow the moved rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::inplace_merge(order.begin(), order.begin() + before, order.end(),
                       [this](int a, int b) { return foldedLess(m_rows[std::size_t(a)].text, m_rows[std::size_t(b)].text); });
    std::vector<Row> merged;
    merged.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newRowOf[std::size_t(order[i])] = int(i);
        merged.push_back(std::move(m_rows[std::size_t(order[i])]));
    }
    m_rows = std::move(merged);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(index.isValid() ? this->index(newRowOf[std::size_t(index.row())]) : index);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- The window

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

    // A click, also on the entry already selected, and every move of the selection by keys.
    connect(ListBox1, &QAbstractItemView::clicked, this, &TSelectionForm::ListBox1Click);
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_adding)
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
    m_adding = true;
    m_model->addEntries(entries);
    m_adding = false;
}

void TSelectionForm::addEntries(const QStringList& entries)
{
    // Entries moving under the selection are no choice of the user's: the edit keeps its text.
    m_adding = true;
    m_model->addClaimed(entries);
    m_adding = false;
}

QString TSelectionForm::selectedEntry() const
{
    const QModelIndexList selected = ListBox1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : m_model->entry(selected.front().row());
}

void TSelectionForm::ListBox1Click()
{
    // Without a selected entry there is nothing to copy: the edit keeps its text.
    if (ListBox1->selectionModel()->hasSelection())
        emit entryChosen(selectedEntry());
}

void TSelectionForm::ListBox1DblClick()
{
    ListBox1Click();
    emit entryDoubleClicked(selectedEntry());
}
