/*
 * Holds the entries in one vector and, while a filter is set, the held row numbers that pass it in
 * a second one; heldRow translates a view row to a held row and shownRow translates back. New
 * entries are appended by ordinary row insertion, then merged into sorted place as a layout
 * change, and a new filter is a layout change too. changeLayout carries the views' persistent
 * indexes over both. m_shown has to stay ascending, since it gives the display order and shownRow
 * searches it by halving.
 */
#include "ui/selectionlistmodel.h"

#include <QSize>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

namespace {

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
        // The combined bits stay below 0x80 only when both units are ASCII.
        if ((ua | ub) >= 0x80) {
            // Folding may join a surrogate pair: compare the exact way for such texts.
            if (pa[i].isSurrogate() || pb[i].isSurrogate())
                return a.toCaseFolded() < b.toCaseFolded();
            ua = char16_t(QChar::toCaseFolded(char32_t(ua)));
            ub = char16_t(QChar::toCaseFolded(char32_t(ub)));
        } else {
            // Upper case moves to lower case: 'B' (66) becomes 98 and sorts after 'a' (97), where
            // the raw codes would put it first.
            ua = ua >= u'A' && ua <= u'Z' ? char16_t(ua + 32) : ua;
            ub = ub >= u'A' && ub <= u'Z' ? char16_t(ub + 32) : ub;
        }
        if (ua != ub)
            return ua < ub;
    }
    // When one text is the folded start of the other, the shorter comes first: "Ant" before
    // "ants".
    return a.size() < b.size();
}

} // namespace

TSelectionListModel::TSelectionListModel(bool sorted, QObject* parent) : QAbstractListModel(parent), m_sorted(sorted) {}

int TSelectionListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_filtered ? m_shown.size() : m_rows.size());
}

QVariant TSelectionListModel::data(const QModelIndex& index, int role) const
{
    // heldRow indexes m_shown unchecked, so the row has to be tested first.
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
    // With m_shown {2, 5, 9}, held row 5 is found at 1; held row 6 lands on the 9, which differs,
    // and gives -1.
    const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), held);
    return it != m_shown.end() && *it == held ? int(it - m_shown.begin()) : -1;
}

template <typename Change> void TSelectionListModel::changeLayout(Change change)
{
    // Emitted before the persistent indexes are read, because selection models save their
    // selection as such indexes in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    // Translated to held rows now, as change() may replace the m_shown that the old view rows
    // refer to.
    std::vector<int> held;
    held.reserve(std::size_t(from.size()));
    for (const QModelIndex& index : from)
        held.push_back(index.isValid() ? heldRow(index.row()) : -1);

    const std::vector<int> newRowOf = change();

    QModelIndexList to;
    to.reserve(from.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        // An empty newRowOf means that held rows kept their places. An entry that is no longer
        // shown gets an invalid index, so selection and current entry let go of it.
        const int row = held[i] < 0 ? -1 : shownRow(newRowOf.empty() ? held[i] : newRowOf[std::size_t(held[i])]);
        to.append(row < 0 ? QModelIndex() : index(row));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TSelectionListModel::setFilter(const ListFilter& filter)
{
    changeLayout([&] {
        // Worked out before m_filter and m_filtered are overwritten. Coming from an unfiltered
        // list, m_shown is empty and there is nothing to narrow, so the full pass is needed.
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
        // Each entry is claimed before the next is looked at, so duplicates within the batch are
        // dropped as well.
        if (claim(CaselessText(e)))
            claimed.append(e);
    }
    addClaimed(claimed);
}

// Does not look for duplicates itself: the caller must have claimed the entries.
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
    // beginInsertRows needs a range that is not empty, so entries the filter hides are stored
    // without a signal. With 10 rows shown and 3 passing, rows 10 to 12 are announced.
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
        // Row numbers are merged, not the rows, so that newRowOf can be filled. Held "b", "c" with
        // "a" appended give order {2, 0, 1} and newRowOf {1, 2, 0}. The merge is stable: among
        // equal keys the older entry stays first.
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
        // Renumbering can break the ascending order: in the example above, shown rows {1, 2}
        // become {2, 0} and are sorted to {0, 2}. This must be done before changeLayout calls
        // shownRow.
        for (int& held : m_shown)
            held = newRowOf[std::size_t(held)];
        std::sort(m_shown.begin(), m_shown.end());
        return newRowOf;
    });
}
