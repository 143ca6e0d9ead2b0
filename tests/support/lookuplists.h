#pragma once

// The selection windows' lists without the windows, for tests of the lookups themselves.

#include "db/lookups.h"
#include "recordingsink.h"

#include <QTest>

#include <array>
#include <memory>

// A selection window's list without the window.
class ListTarget : public LookupTarget {
public:
    ListTarget(const QString& name, Journal& journal) : m_name(name), m_journal(journal) {}
    void showLookupWindow() override
    {
        ++shown;
        m_journal.events.append(QStringLiteral("show ") + m_name);
    }
    bool containsEntry(const QString& entry) const override { return m_keys.contains(entry); }
    bool claimEntry(const CaselessText& key) override { return m_keys.insert(key); }
    // Takes claimed entries from a lookup, or entries a test puts in the list beforehand.
    void addEntries(const QStringList& added) override
    {
        ++batches;
        for (const QString& entry : added) {
            m_keys.insert(entry);
            QVERIFY2(m_added.insert(entry), qPrintable(QStringLiteral("added twice: ") + entry));
            entries.append(entry);
        }
        m_journal.events.append(QStringLiteral("add %1 %2").arg(m_name).arg(added.size()));
    }

    QStringList entries;
    int shown = 0;
    int batches = 0;

private:
    QString m_name;
    Journal& m_journal;
    LookupEntrySet m_keys;
    LookupEntrySet m_added;
};

// The lists the lookups fill, as plain lists: one per lookup, except that the links of a chain
// share the list of the first link, as they share a selection window in the program. A list is
// named after the completion routine of its first lookup.
class LookupLists {
public:
    explicit LookupLists(Journal& journal)
    {
        for (int i = 0; i < LookupCount; ++i) {
            const LookupDefinition& def = LookupTable[std::size_t(i)];
            auto& list = m_lists[std::size_t(i)];
            if (!list) {
                list = std::make_shared<ListTarget>(QString::fromLatin1(def.completion), journal);
                m_distinct.append(list.get());
            }
            if (def.next >= 0)
                m_lists[std::size_t(def.next)] = list;
        }
    }
    void attach(Lookups& lookups) const
    {
        for (int i = 0; i < LookupCount; ++i)
            lookups.setTarget(Lookup(i), m_lists[std::size_t(i)].get());
    }
    ListTarget& operator[](Lookup lookup) const { return *m_lists[std::size_t(lookup)]; }
    // Every list once, in the order of their first lookups.
    const QList<ListTarget*>& all() const { return m_distinct; }

private:
    std::array<std::shared_ptr<ListTarget>, LookupCount> m_lists;
    QList<ListTarget*> m_distinct;
};
