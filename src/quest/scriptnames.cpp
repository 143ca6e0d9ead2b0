#include "scriptnames.h"

#include "casefoldedset.h"

#include <QSet>

namespace {

bool isWordChar(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

QString cleanedKey(const QString& entry)
{
    return EntryVariable(entry) + QLatin1Char('\n') + CaseFolded(EntryId(entry));
}

// The writer's order of entries: the variable part's, starters last.
template <typename Visit> void forEachEntry(const TQuestDefinition& q, Visit visit)
{
    for (const TDropRow& row : q.Drops) {
        visit(row.QuestItem);
        visit(row.Monster);
    }
    for (const TRewardRow& row : q.Rewards) {
        visit(row.RewardItem);
        visit(row.QuestItem);
    }
    for (const TExchangeRow& row : q.Exchanges) {
        visit(row.Npc);
        if (!row.ItemNeeded.isEmpty())
            visit(row.ItemNeeded);
        visit(row.ItemReward);
    }
    for (const QString& npc : q.StarterNpcs)
        visit(npc);
}

} // namespace

bool IsPythonKeyword(const QString& word)
{
    // Every keyword is lower case; the variable names are upper case.
    if (word.isEmpty() || word.front() < QLatin1Char('a') || word.front() > QLatin1Char('z'))
        return false;
    static const QSet<QString> words{"and",   "as",     "assert", "break", "class",   "continue", "def",  "del",
                                     "elif",  "else",   "except", "exec",  "finally", "for",      "from", "global",
                                     "if",    "import", "in",     "is",    "lambda",  "not",      "or",   "pass",
                                     "print", "raise",  "return", "try",   "while",   "with",     "yield"};
    return words.contains(word);
}

bool IsPythonIdentifier(const QString& name)
{
    if (name.isEmpty() || (name.front() >= QLatin1Char('0') && name.front() <= QLatin1Char('9')))
        return false;
    for (QChar c : name)
        if (!isWordChar(c.unicode()))
            return false;
    return !IsPythonKeyword(name);
}

namespace {

QString wordCharsOnly(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size() + 1);
    for (char32_t c : text.toUcs4())
        cleaned.append(isWordChar(c) ? QChar(c) : QLatin1Char('_'));
    return cleaned;
}

} // namespace

QString CleanedIdentifier(const QString& name)
{
    QString cleaned = wordCharsOnly(name);
    if (!IsPythonIdentifier(cleaned))
        cleaned.prepend(QLatin1Char('_'));
    return cleaned;
}

ScriptVariables::ScriptVariables(const TQuestDefinition& quest)
{
    // Most quests need no cleaning at all; they pay one pass over their entries.
    bool cleaning = false;
    forEachEntry(
        quest, [&cleaning](const QString& entry) { cleaning = cleaning || !IsPythonIdentifier(EntryVariable(entry)); });
    if (!cleaning)
        return;
    // Names that need no cleaning are the script's as they stand; they are claimed first so
    // that a cleaned name never takes one of them over.
    forEachEntry(quest, [this](const QString& entry) {
        const QString name = EntryVariable(entry);
        if (IsPythonIdentifier(name) && !m_holder.contains(name))
            m_holder.insert(name, CaseFolded(EntryId(entry)));
    });
    forEachEntry(quest, [this](const QString& entry) { claimCleaned(entry); });
}

void ScriptVariables::claimCleaned(const QString& entry)
{
    const QString raw = EntryVariable(entry);
    if (IsPythonIdentifier(raw))
        return;
    const QString key = cleanedKey(entry);
    if (m_cleaned.contains(key))
        return;
    const QString id = CaseFolded(EntryId(entry));
    QString name = CleanedIdentifier(raw);
    if (m_holder.value(name, id) != id) {
        name += QLatin1Char('_') + wordCharsOnly(EntryId(entry));
        while (m_holder.value(name, id) != id)
            name += QLatin1Char('_');
    }
    m_holder.insert(name, id);
    m_cleaned.insert(key, name);
}

QString ScriptVariables::of(const QString& entry) const
{
    const QString raw = EntryVariable(entry);
    if (IsPythonIdentifier(raw))
        return raw;
    return m_cleaned.value(cleanedKey(entry), CleanedIdentifier(raw));
}
