/*
 * Gives each item, monster and NPC entry of a quest the variable name it has in the Python script.
 * The constructor goes through the quest's tables; add records every entry and its position under
 * its role, and clean then names those whose own name Python would not take. at finds an entry
 * again by role and row. The entries point into the quest's own texts, so the quest must outlive
 * the QuestNames built from it and stay unchanged meanwhile.
 */
#include "quest/script/scriptnames.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Goes by code point, so a character outside the basic plane becomes one "_" and not two. The
// extra unit reserved leaves room for the "_" that cleanedIdentifier may put in front.
QString wordCharsOnly(QStringView text)
{
    QString cleaned;
    cleaned.reserve(text.size() + 1);
    for (char32_t c : text.toUcs4())
        cleaned.append(isWordChar(c) ? QChar(c) : QLatin1Char('_'));
    return cleaned;
}

// The variable EntryVariable gives, when Python takes it as it is: a to z raised, only ASCII
// letters, digits and "_", no digit first. Raised, it can be no keyword: they are lower case.
QString usableVariable(QStringView name)
{
    if (name.isEmpty() || isAsciiDigit(name.front()))
        return {};
    QString variable(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = raisedLetter(name[i].unicode());
        if (!isWordChar(c))
            return {};
        variable[i] = QChar(c);
    }
    return variable;
}

// Where each role's entry stands in the window: table and column.
constexpr QuestPlace kRolePlaces[] = {
    {QuestArea::Drops, 0, 1},     {QuestArea::Drops, 0, 0},     {QuestArea::Rewards, 0, 2},
    {QuestArea::Rewards, 0, 0},   {QuestArea::Exchanges, 0, 0}, {QuestArea::Exchanges, 0, 1},
    {QuestArea::Exchanges, 0, 3}, {QuestArea::Starters, 0, 0},
};

} // namespace

bool isPythonKeyword(const QString& word)
{
    // These are the keywords of Python 2, where print and exec are among them.
    static const QSet<QString> words{"and",   "as",     "assert", "break", "class",   "continue", "def",  "del",
                                     "elif",  "else",   "except", "exec",  "finally", "for",      "from", "global",
                                     "if",    "import", "in",     "is",    "lambda",  "not",      "or",   "pass",
                                     "print", "raise",  "return", "try",   "while",   "with",     "yield"};
    return words.contains(word);
}

bool isPythonIdentifier(const QString& name)
{
    if (name.isEmpty() || isAsciiDigit(name.front()))
        return false;
    for (const QChar c : name) {
        if (!isWordChar(c.unicode()))
            return false;
    }
    return !isPythonKeyword(name);
}

QString cleanedIdentifier(const QString& name)
{
    // What can still be wrong after this is an empty name, a digit in front or a keyword, and one
    // "_" in front cures all three: "" becomes "_", "1st" becomes "_1st" and "class" becomes
    // "_class".
    QString cleaned = wordCharsOnly(name);
    if (!isPythonIdentifier(cleaned))
        cleaned.prepend(QLatin1Char('_'));
    return cleaned;
}

QuestPlace QuestNames::Entry::place() const
{
    // The table is indexed by the role's number, so its rows must stay in the order of the Role
    // values.
    QuestPlace p = kRolePlaces[int(role)];
    // Entries count rows from 0 and the window from 1.
    p.row = row + 1;
    return p;
}

const QuestNames::Entry& QuestNames::at(Role role, qsizetype row) const
{
    static const Entry none;
    // An index of -1 marks a row without an entry for this role. The shared empty entry answers
    // for it, so callers get a valid reference either way.
    const int index = m_index[int(role)][row];
    return index < 0 ? none : m_entries[index];
}

void QuestNames::add(Role role, int row, const QString& text)
{
    const EntryCut cut = cutEntry(text);
    // Taken before the append, the size is the position the new entry will have.
    m_index[int(role)].append(int(m_entries.size()));
    m_entries.append({role, row, &text, cut.nameLength, cut.id, cut.id.toString().toCaseFolded(),
                      cut.nameLength > 0 ? usableVariable(QStringView(text).first(cut.nameLength)) : QString()});
}

QuestNames::QuestNames(const TQuestDefinition& q)
{
    // At most two entries for a drop or a reward, three for an exchange and one for a starter.
    m_entries.reserve(2 * q.Drops.size() + 2 * q.Rewards.size() + 3 * q.Exchanges.size() + q.StarterNpcs.size());
    for (int r = 0; r < q.Drops.size(); ++r) {
        add(Role::DropItem, r, q.Drops[r].QuestItem);
        add(Role::DropMonster, r, q.Drops[r].Monster);
    }
    for (int r = 0; r < q.Rewards.size(); ++r) {
        add(Role::RewardItem, r, q.Rewards[r].RewardItem);
        add(Role::RewardQuestItem, r, q.Rewards[r].QuestItem);
    }
    for (int r = 0; r < q.Exchanges.size(); ++r) {
        const TExchangeRow& row = q.Exchanges[r];
        add(Role::ExchangeNpc, r, row.Npc);
        // The -1 keeps the role's index in step with the rows. Without it, an exchange after one
        // that needs no item would be found one row too early.
        if (row.ItemNeeded.isEmpty())
            m_index[int(Role::ExchangeNeeded)].append(-1);
        else
            add(Role::ExchangeNeeded, r, row.ItemNeeded);
        add(Role::ExchangeReward, r, row.ItemReward);
    }
    for (int i = 0; i < q.StarterNpcs.size(); ++i)
        add(Role::Starter, i, q.StarterNpcs[i]);
    // Has to come last: a name can be cleaned only once every name that needs no cleaning is
    // known.
    clean();
}

void QuestNames::clean()
{
    // Names that need no cleaning are the script's as they stand; they are claimed first so
    // that a cleaned name never takes one of them over.
    // Most quests need no cleaning at all; they pay one look at each entry.
    if (std::all_of(m_entries.cbegin(), m_entries.cend(), [](const Entry& e) { return !e.variable.isEmpty(); }))
        return;
    QHash<QString, QString> holder; // name -> the folded id of the entry that holds it
    // The first entry with a name holds it; a later one with the same name and another ID does not
    // take it over.
    for (const Entry& e : std::as_const(m_entries)) {
        if (!e.variable.isEmpty() && !holder.contains(e.variable))
            holder.insert(e.variable, e.key);
    }
    // Cleaned names that meet under the same id share their variable.
    QHash<QPair<QString, QString>, QString> cleaned; // raw name, folded id -> cleaned name
    // A name held under the same ID is no conflict, since both entries mean the same thing to the
    // script.
    const auto heldByOther = [&holder](const QString& name, const QString& key) {
        const auto held = holder.constFind(name);
        return held != holder.constEnd() && *held != key;
    };
    for (Entry& e : m_entries) {
        if (!e.variable.isEmpty())
            continue;
        const QString raw = e.nameLength > 0 ? EntryVariable(*e.text) : QString();
        const auto known = cleaned.constFind({raw, e.key});
        if (known != cleaned.constEnd()) {
            e.variable = *known;
            continue;
        }
        QString name = cleanedIdentifier(raw);
        if (heldByOther(name, e.key)) {
            // For example, "A-B" with ID 5 cleans to "A_B". If ID 7 holds that name, it becomes
            // "A_B_5", and while another ID holds that too, "_" is added. Each pass makes the name
            // longer and the held names are finite, so the loop ends.
            name += QLatin1Char('_') + wordCharsOnly(e.id);
            while (heldByOther(name, e.key))
                name += QLatin1Char('_');
        }
        e.variable = name;
        // Claimed at once, so the entries cleaned after this one keep clear of it.
        holder.insert(name, e.key);
        cleaned.insert({raw, e.key}, name);
    }
}

// Gives the text itself and not a copy, so a caller can change the entry in place. The row counts
// from 0 and must exist in the role's table; nothing here checks it.
QString& entryText(TQuestDefinition& q, QuestNames::Role role, int row)
{
    switch (role) {
    case QuestNames::Role::DropItem:
        return q.Drops[row].QuestItem;
    case QuestNames::Role::DropMonster:
        return q.Drops[row].Monster;
    case QuestNames::Role::RewardItem:
        return q.Rewards[row].RewardItem;
    case QuestNames::Role::RewardQuestItem:
        return q.Rewards[row].QuestItem;
    case QuestNames::Role::ExchangeNpc:
        return q.Exchanges[row].Npc;
    case QuestNames::Role::ExchangeNeeded:
        return q.Exchanges[row].ItemNeeded;
    case QuestNames::Role::ExchangeReward:
        return q.Exchanges[row].ItemReward;
    case QuestNames::Role::Starter:
        // Leaves the switch for the return below, so the function ends in a return whatever the
        // role.
        break;
    }
    return q.StarterNpcs[row];
}
