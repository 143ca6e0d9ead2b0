#include "scriptnames.h"

#include <QSet>

namespace {

bool isWordChar(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

// Calls f for each character of the spelling, mapped; the mapping is chosen once, outside
// the loops, since a large quest spells many thousand names.
template <typename F> void forEachChar(const Spelling& s, F f)
{
    const auto each = [&](auto map) {
        for (const QChar c : s.head)
            f(map(c.unicode()));
        for (const QChar c : s.tail())
            f(map(c.unicode()));
    };
    switch (s.letters) {
    case Spelling::Letters::AsTheyAre:
        each([](char16_t c) { return c; });
        break;
    case Spelling::Letters::Upper:
        each(RaisedLetter);
        break;
    case Spelling::Letters::Lower:
        each(LoweredLetter);
        break;
    }
}

constexpr size_t kHashStart = 14695981039346656037ull;
inline size_t hashStep(size_t h, char16_t c)
{
    return (h ^ c) * 1099511628211ull;
}

bool sameText(const Spelling& a, const Spelling& b)
{
    if (a.size() != b.size())
        return false;
    if (a.letters == b.letters && a.dropSuffix == b.dropSuffix && a.head == b.head)
        return true; // the same mapping of equal texts
    qsizetype i = 0;
    bool same = true;
    forEachChar(a, [&](char16_t c) { same = same && c == b.at(i++); });
    return same;
}

// What IsPythonIdentifier says of the spelt text, without making it.
bool isIdentifier(const Spelling& s)
{
    if (s.size() == 0)
        return false;
    bool word = true;
    forEachChar(s, [&word](char16_t c) { word = word && isWordChar(c); });
    const char16_t first = s.at(0);
    if (!word || (first >= u'0' && first <= u'9'))
        return false;
    // Every keyword is lower case; the variable names are upper case.
    return !(first >= u'a' && first <= u'z' && IsPythonKeyword(s.text()));
}

QString wordCharsOnly(QStringView text)
{
    QString cleaned;
    cleaned.reserve(text.size() + 1);
    for (char32_t c : text.toUcs4())
        cleaned.append(isWordChar(c) ? QChar(c) : QLatin1Char('_'));
    return cleaned;
}

Spelling rawVariable(const QuestNames::Entry& e)
{
    return e.nameLength > 0 ? Spelling(QStringView(*e.text).first(e.nameLength), Spelling::Letters::Upper) : Spelling();
}

} // namespace

QString Spelling::text() const
{
    QString t(size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < t.size(); ++i)
        t[i] = QChar(at(i));
    return t;
}

size_t NameTable::hash(const Spelling& spelling)
{
    size_t h = kHashStart;
    forEachChar(spelling, [&h](char16_t c) { h = hashStep(h, c); });
    return h;
}

int NameTable::find(const Spelling& spelling) const
{
    if (m_slots.empty())
        return -1;
    return m_slots[size_t(slotOf(spelling, hash(spelling)))];
}

qsizetype NameTable::slotOf(const Spelling& spelling, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int name = m_slots[slot];
        if (name < 0 || (m_hashes[size_t(name)] == hash && sameText(m_spellings[size_t(name)], spelling)))
            return qsizetype(slot);
    }
}

void NameTable::reserve(qsizetype names)
{
    m_spellings.reserve(size_t(names));
    m_hashes.reserve(size_t(names));
    size_t room = 64;
    while (room < 2 * size_t(names))
        room *= 2;
    if (room > m_slots.size())
        grow(room);
}

void NameTable::grow(size_t size)
{
    std::vector<int> larger(size, -1);
    m_slots.swap(larger);
    const size_t mask = m_slots.size() - 1;
    for (size_t name = 0; name < m_spellings.size(); ++name) {
        size_t slot = m_hashes[name] & mask;
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = int(name);
    }
}

int NameTable::intern(const Spelling& spelling, size_t hash)
{
    if (2 * (m_spellings.size() + 1) > m_slots.size())
        grow(m_slots.empty() ? 64 : 2 * m_slots.size());
    const qsizetype slot = slotOf(spelling, hash);
    if (m_slots[size_t(slot)] >= 0)
        return m_slots[size_t(slot)];
    m_spellings.push_back(spelling);
    m_hashes.push_back(hash);
    return m_slots[size_t(slot)] = int(m_spellings.size() - 1);
}

int NameTable::intern(QString text)
{
    const int known = find(Spelling(text));
    if (known >= 0)
        return known;
    m_owned.push_back(std::move(text));
    return intern(Spelling(m_owned.back()));
}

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
    return isIdentifier(Spelling(name));
}

QString CleanedIdentifier(const QString& name)
{
    QString cleaned = wordCharsOnly(name);
    if (!IsPythonIdentifier(cleaned))
        cleaned.prepend(QLatin1Char('_'));
    return cleaned;
}

// The writer's order of entries: the variable part's, starters last.
template <typename Visit> void QuestNames::forEachEntry(Visit visit)
{
    for (size_t r = 0; r < m_dropItem.size(); ++r) {
        visit(m_dropItem[r]);
        visit(m_dropMonster[r]);
    }
    for (size_t r = 0; r < m_rewardItem.size(); ++r) {
        visit(m_rewardItem[r]);
        visit(m_rewardQuestItem[r]);
    }
    for (size_t r = 0; r < m_exchangeNpc.size(); ++r) {
        visit(m_exchangeNpc[r]);
        if (m_exchangeNeeded[r].text)
            visit(m_exchangeNeeded[r]);
        visit(m_exchangeReward[r]);
    }
    for (Entry& e : m_starter)
        visit(e);
}

// Works out the variable's hash while checking its characters: a large quest has tens of
// thousands of entries.
QuestNames::Entry QuestNames::cut(const QString& text)
{
    const EntryCut cutText = CutEntry(text);
    Entry e{&text, cutText.nameLength, cutText.id};
    e.key = keyOf(e.id);

    // The variable: the name with a to z raised, used as it is when Python accepts it.
    if (e.nameLength <= 0)
        return e;
    const QStringView name = QStringView(text).first(e.nameLength);
    size_t h = kHashStart;
    bool word = !(name[0] >= u'0' && name[0] <= u'9');
    for (const QChar c : name) {
        const char16_t m = RaisedLetter(c.unicode());
        word = word && ((m >= u'A' && m <= u'Z') || (m >= u'0' && m <= u'9') || m == u'_');
        h = hashStep(h, m);
    }
    // Raised, no name can be a keyword, which are all lower case.
    if (word)
        e.variable = m_names.intern(Spelling(name, Spelling::Letters::Upper), h);
    return e;
}

int QuestNames::keyOf(QStringView id)
{
    size_t h = kHashStart;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if (u > 0x7f)
            return m_keys.intern(id.toString().toCaseFolded());
        h = hashStep(h, LoweredLetter(u));
    }
    return m_keys.intern(Spelling(id, Spelling::Letters::Lower), h);
}

QuestNames::QuestNames(const TQuestDefinition& q)
{
    // Every entry may bring a name and a key of its own.
    const qsizetype entries = 2 * q.Drops.size() + 2 * q.Rewards.size() + 3 * q.Exchanges.size() + q.StarterNpcs.size();
    m_names.reserve(entries);
    m_keys.reserve(entries);
    const auto cutRows = [this](const auto& rows, std::vector<Entry>& into, auto member) {
        into.reserve(size_t(rows.size()));
        for (const auto& row : rows)
            into.push_back(cut(row.*member));
    };
    cutRows(q.Drops, m_dropItem, &TDropRow::QuestItem);
    cutRows(q.Drops, m_dropMonster, &TDropRow::Monster);
    cutRows(q.Rewards, m_rewardItem, &TRewardRow::RewardItem);
    cutRows(q.Rewards, m_rewardQuestItem, &TRewardRow::QuestItem);
    cutRows(q.Exchanges, m_exchangeNpc, &TExchangeRow::Npc);
    cutRows(q.Exchanges, m_exchangeReward, &TExchangeRow::ItemReward);
    m_exchangeNeeded.reserve(size_t(q.Exchanges.size()));
    for (const TExchangeRow& row : q.Exchanges)
        m_exchangeNeeded.push_back(row.ItemNeeded.isEmpty() ? Entry{} : cut(row.ItemNeeded));
    m_starter.reserve(size_t(q.StarterNpcs.size()));
    for (const QString& npc : q.StarterNpcs)
        m_starter.push_back(cut(npc));

    // Most quests need no cleaning at all; they pay one look at each entry.
    bool cleaning = false;
    forEachEntry([&cleaning](const Entry& e) { cleaning = cleaning || e.variable < 0; });
    if (cleaning)
        clean();
    nameDropChances();
}

void QuestNames::clean()
{
    // Names that need no cleaning are the script's as they stand; they are claimed first so
    // that a cleaned name never takes one of them over.
    ByName<int> holder(-1); // name -> the folded id of the entry that holds it
    forEachEntry([&holder](const Entry& e) {
        if (e.variable >= 0 && holder.value(e.variable) < 0)
            holder[e.variable] = e.key;
    });
    // Cleaned names that meet under the same id share their variable.
    QHash<QPair<QString, int>, int> cleaned; // raw name, folded id -> cleaned name
    const auto heldByOther = [&](const QString& name, int key) {
        const int held = holder.value(m_names.find(Spelling(name)));
        return held >= 0 && held != key;
    };
    forEachEntry([&](Entry& e) {
        if (e.variable >= 0)
            return;
        const QString raw = rawVariable(e).text();
        const auto known = cleaned.constFind({raw, e.key});
        if (known != cleaned.constEnd()) {
            e.variable = *known;
            return;
        }
        QString name = CleanedIdentifier(raw);
        if (heldByOther(name, e.key)) {
            name += QLatin1Char('_') + wordCharsOnly(e.id);
            while (heldByOther(name, e.key))
                name += QLatin1Char('_');
        }
        e.variable = m_names.intern(name);
        holder[e.variable] = e.key;
        cleaned.insert({raw, e.key}, e.variable);
    });
}

void QuestNames::nameDropChances()
{
    for (const Entry& item : m_dropItem) {
        const int variable = item.variable;
        int& folded = m_folded[variable];
        if (folded >= 0)
            continue;
        const Spelling& s = m_names.spelling(variable);
        if (isAscii(s.head))
            folded = m_keys.intern(Spelling(s.head, Spelling::Letters::Lower, s.dropSuffix));
        else
            folded = m_keys.intern(s.text().toCaseFolded());
        // No variable is spelt with the suffix; a name made from one would be.
        Spelling chance = s;
        if (chance.dropSuffix) {
            m_dropChance[variable] = m_names.intern(s.text() + QStringLiteral("_DROP"));
        } else {
            chance.dropSuffix = true;
            m_dropChance[variable] = m_names.intern(chance);
        }
    }
}
