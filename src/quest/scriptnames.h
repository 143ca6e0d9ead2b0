#pragma once

#include "definition.h"

#include <QHash>
#include <QString>

#include <deque>
#include <vector>

// A text given as the characters of head, each mapped, then those of its tail, mapped the same
// way. A large quest names many thousand entries; spelling a name through views into the
// quest's own texts costs no copy of it.
struct Spelling {
    enum class Letters : quint8 {
        AsTheyAre,
        Upper, // a to z raised, nothing else: the way a variable is made from a name
        Lower, // A to Z lowered, nothing else: the case folding of an ASCII text
    };
    Spelling() = default;
    explicit Spelling(QStringView text) : head(text) {}
    Spelling(QStringView head, Letters letters, bool dropSuffix = false)
        : head(head), letters(letters), dropSuffix(dropSuffix)
    {
    }

    QStringView head;
    Letters letters = Letters::AsTheyAre;
    bool dropSuffix = false; // "_DROP" follows: the name of a drop chance variable

    QStringView tail() const { return dropSuffix ? QStringView(u"_DROP") : QStringView(); }

    qsizetype size() const { return head.size() + tail().size(); }
    char16_t at(qsizetype i) const
    {
        const char16_t c = i < head.size() ? head[i].unicode() : tail()[i - head.size()].unicode();
        return letters == Letters::Upper ? RaisedLetter(c) : letters == Letters::Lower ? LoweredLetter(c) : c;
    }
    QString text() const;
};

// Numbers texts: equal texts, however spelt, get the same number, so that everything said
// about a name afterwards is an array lookup instead of a hashed text.
class NameTable {
public:
    // The number of the text, or -1.
    int find(const Spelling& spelling) const;
    // The views must outlive the table.
    int intern(const Spelling& spelling) { return intern(spelling, hash(spelling)); }
    int intern(const Spelling& spelling, size_t hash);
    static size_t hash(const Spelling& spelling);
    // A text of the table's own.
    int intern(QString text);
    int size() const { return int(m_spellings.size()); }
    void reserve(qsizetype names);
    const Spelling& spelling(int name) const { return m_spellings[size_t(name)]; }
    QString text(int name) const { return spelling(name).text(); }

private:
    qsizetype slotOf(const Spelling& spelling, size_t hash) const;
    void grow(size_t size);
    std::vector<Spelling> m_spellings;
    std::vector<size_t> m_hashes;
    std::vector<int> m_slots; // open addressing; -1 is free
    std::deque<QString> m_owned;
};

// Grows to fit the numbers of a table: flags and links about names, by number.
template <typename T> class ByName {
public:
    explicit ByName(T none) : m_none(none) {}
    T value(int name) const { return name >= 0 && size_t(name) < m_values.size() ? m_values[size_t(name)] : m_none; }
    T& operator[](int name)
    {
        if (size_t(name) >= m_values.size())
            m_values.resize(size_t(name) + 1 + m_values.size() / 2, m_none);
        return m_values[size_t(name)];
    }

private:
    T m_none;
    std::vector<T> m_values;
};

// The entries of a quest as the script writer reads them, each cut once: its id, its variable
// name and its id's case-folded key, both numbered. A name EntryVariable gives that Python 2
// accepts is the variable as it is, so scripts that load keep their bytes. Any other is
// cleaned: each character other than an ASCII letter, a digit or "_" becomes "_", and a name
// that would be empty, start with a digit or be a keyword gets a leading "_". A cleaned name
// that another id holds already gets "_" and its own id appended (and more "_" while still
// taken), so two entries never share a variable because of the cleaning.
class QuestNames {
public:
    struct Entry {
        const QString* text = nullptr; // null for an exchange that needs no item
        qsizetype nameLength = -1;     // as CutEntry gives it
        QStringView id;
        int variable = -1; // in names()
        int key = -1;      // the folded id, in keys()
    };

    explicit QuestNames(const TQuestDefinition& quest);
    QuestNames(const QuestNames&) = delete;
    QuestNames& operator=(const QuestNames&) = delete;

    const Entry& dropItem(qsizetype row) const { return m_dropItem[size_t(row)]; }
    const Entry& dropMonster(qsizetype row) const { return m_dropMonster[size_t(row)]; }
    const Entry& rewardItem(qsizetype row) const { return m_rewardItem[size_t(row)]; }
    const Entry& rewardQuestItem(qsizetype row) const { return m_rewardQuestItem[size_t(row)]; }
    const Entry& exchangeNpc(qsizetype row) const { return m_exchangeNpc[size_t(row)]; }
    const Entry& exchangeNeeded(qsizetype row) const { return m_exchangeNeeded[size_t(row)]; }
    const Entry& exchangeReward(qsizetype row) const { return m_exchangeReward[size_t(row)]; }
    const Entry& starter(qsizetype i) const { return m_starter[size_t(i)]; }

    // Variable names, and the names of drop chances made from them.
    const NameTable& names() const { return m_names; }
    // For the variable of a drop row's quest item: the variable's name case-folded, as a key
    // (the writer folds the names of drop chances), and the name of its drop chance.
    int foldedVariable(int variable) const { return m_folded.value(variable); }
    int dropChanceName(int variable) const { return m_dropChance.value(variable); }

private:
    // The case-folded key of any text.
    int keyOf(QStringView text);
    template <typename Visit> void forEachEntry(Visit visit);
    Entry cut(const QString& text);
    void clean();
    void nameDropChances();

    // All is worked out by the constructor: the check and the script writer only read it,
    // and may do so at the same time.
    NameTable m_names;
    NameTable m_keys;
    std::vector<Entry> m_dropItem, m_dropMonster, m_rewardItem, m_rewardQuestItem, m_exchangeNpc, m_exchangeNeeded,
        m_exchangeReward, m_starter;
    ByName<int> m_folded{-1};
    ByName<int> m_dropChance{-1};
};

bool IsPythonIdentifier(const QString& name);
bool IsPythonKeyword(const QString& word);

// Every character but ASCII letters, digits and "_" as "_", with a leading "_" where needed.
QString CleanedIdentifier(const QString& name);
