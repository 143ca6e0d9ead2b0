#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// What the user typed to narrow a selection list. An entry passes when it contains every typed
// word, letter case aside. Words are split at blanks, so "marsh sedge" finds "Marsh_Sedge", and a
// number finds the entries whose id holds it, since the id is part of the entry's text.
class ListFilter {
public:
    ListFilter() = default;
    explicit ListFilter(const QString& typed);

    // No words: every entry passes.
    bool isEmpty() const { return m_words.isEmpty(); }
    bool matches(QStringView entry) const;
    // Whether every entry this filter passes is also passed by `wider`, so that narrowing needs
    // to look only at the entries `wider` passed: each of its words lies within one of ours.
    bool narrows(const ListFilter& wider) const;

private:
    QStringList m_words;
    // Each word in lower case when it is all ASCII, as nearly every typed word is; else empty.
    QStringList m_asciiWords;
};
