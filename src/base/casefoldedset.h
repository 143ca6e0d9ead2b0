#pragma once

#include <QSet>
#include <QString>

// The case-folded text. Ids and script names are ASCII nearly always, and most hold no capital
// letter: those are folded by a plain loop, or shared as they are, instead of through the
// Unicode tables for each character.
inline QString CaseFolded(const QString& text)
{
    bool capital = false;
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return text.toCaseFolded();
        capital = capital || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    }
    if (!capital)
        return text;
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    }
    return folded;
}

// Membership without regard to letter case, hashed on the case-folded text, so that a quest
// of many thousand rows is still read in linear time. The script writer's defined-keys and
// talk-id lists work this way, and so must everything that reasons about them.
class CaseFoldedSet {
public:
    bool contains(const QString& key) const { return m_keys.contains(CaseFolded(key)); }
    void reserve(qsizetype size) { m_keys.reserve(size); }
    // Returns false when the key was there already.
    bool insert(const QString& key)
    {
        const qsizetype before = m_keys.size();
        m_keys.insert(CaseFolded(key));
        return m_keys.size() != before;
    }

private:
    QSet<QString> m_keys;
};
