#pragma once

#include "db/lookups.h"
#include "ui/listfilter.h"

#include <QAbstractListModel>

#include <vector>

// One selection window's list: entries in arrival order, or kept sorted without regard to
// letter case. Batches of many thousand entries are merged in one pass, never row by row.
// A filter shows a part of the entries, in the same order; rows are then those shown.
class TSelectionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    TSelectionListModel(bool sorted, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool sorted() const { return m_sorted; }
    bool contains(const QString& entry) const { return m_keys.contains(entry); }
    // Holds a place for an entry; false when an equal one (letter case aside) is held already.
    bool claim(const CaselessText& key) { return m_keys.insert(key); }
    void reserve(qsizetype more) { m_keys.reserve(m_keys.size() + more); }
    // Adds claimed entries: a sorted list merges them in as one batch.
    void addClaimed(const QStringList& entries);
    // Claims and adds in one go; equal entries (letter case aside) are dropped.
    void addEntries(const QStringList& entries);
    // The entry shown in this row.
    QString entry(int row) const;
    // Every entry held, shown or not.
    QStringList entries() const;
    int entryCount() const { return int(m_rows.size()); }

    // Shows only the entries the filter passes; an empty one shows all. Selection and current
    // entry stay with their entries while these are shown.
    void setFilter(const ListFilter& filter);

private:
    struct Row {
        QString text;
    };
    int heldRow(int row) const { return m_filtered ? m_shown[std::size_t(row)] : row; }
    // The row showing this held row, or -1.
    int shownRow(int held) const;
    // Runs `change`, which may change which rows are shown and move held rows (it returns each
    // held row's new place, or nothing when none moves); the views' selection and current entry
    // follow their entries.
    template <typename Change> void changeLayout(Change change);

    bool m_sorted;
    std::vector<Row> m_rows;
    LookupEntrySet m_keys;
    ListFilter m_filter;
    bool m_filtered = false;
    std::vector<int> m_shown; // the held rows shown while filtered, in held order
};
