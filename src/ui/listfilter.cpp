#include "listfilter.h"

#include <algorithm>

ListFilter::ListFilter(const QString& typed)
{
    m_words = typed.split(u' ', Qt::SkipEmptyParts);
    // A longer word rules out more entries: tried first, it ends most checks after one search.
    std::stable_sort(m_words.begin(), m_words.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

bool ListFilter::matches(QStringView entry) const
{
    for (const QString& word : m_words) {
        if (!entry.contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool ListFilter::narrows(const ListFilter& wider) const
{
    for (const QString& w : wider.m_words) {
        const bool within = std::any_of(m_words.begin(), m_words.end(),
                                        [&w](const QString& word) { return word.contains(w, Qt::CaseInsensitive); });
        if (!within)
            return false;
    }
    return true;
}
