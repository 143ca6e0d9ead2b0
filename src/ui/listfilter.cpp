#include "ui/listfilter.h"

#include <algorithm>
#include <optional>

namespace {

char16_t lowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Whether the text holds a lower-case ASCII word, letter case aside, in one pass without
// folding tables; nothing when a character beyond ASCII is met first, whose folding only the
// full rule knows.
std::optional<bool> containsAscii(QStringView text, QStringView word)
{
    const char16_t* t = text.utf16();
    const char16_t* w = word.utf16();
    const qsizetype n = text.size();
    const qsizetype m = word.size();
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (t[i] >= 0x80)
            return std::nullopt;
        if (lowerAscii(t[i]) != w[0])
            continue;
        qsizetype k = 1;
        for (; k < m; ++k) {
            if (t[i + k] >= 0x80)
                return std::nullopt;
            if (lowerAscii(t[i + k]) != w[k])
                break;
        }
        if (k == m)
            return true;
    }
    return false;
}

} // namespace

ListFilter::ListFilter(const QString& typed)
{
    m_words = typed.split(u' ', Qt::SkipEmptyParts);
    // A longer word rules out more entries: tried first, it ends most checks after one search.
    std::stable_sort(m_words.begin(), m_words.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& word : m_words) {
        const bool ascii = std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; });
        m_asciiWords.append(ascii ? word.toLower() : QString());
    }
}

bool ListFilter::matches(QStringView entry) const
{
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        std::optional<bool> found;
        if (!m_asciiWords[i].isEmpty())
            found = containsAscii(entry, m_asciiWords[i]);
        if (!found)
            found = entry.contains(m_words[i], Qt::CaseInsensitive);
        if (!*found)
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
