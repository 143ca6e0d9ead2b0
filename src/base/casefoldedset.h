#pragma once

#include <QSet>
#include <QString>

// Membership without regard to letter case, hashed on the case-folded text, so that a quest
// of many thousand rows is still read in linear time. The script writer's defined-keys and
// talk-id lists work this way, and so must everything that reasons about them.
class CaseFoldedSet {
public:
    bool contains(const QString& key) const { return m_keys.contains(key.toCaseFolded()); }
    void reserve(qsizetype size) { m_keys.reserve(size); }
    // Returns false when the key was there already.
    bool insert(const QString& key)
    {
        const qsizetype before = m_keys.size();
        m_keys.insert(key.toCaseFolded());
        return m_keys.size() != before;
    }

private:
    QSet<QString> m_keys;
};
