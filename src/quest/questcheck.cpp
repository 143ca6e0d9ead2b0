#include "questcheck.h"

#include "casefoldedset.h"
#include "compile.h"
#include "errors.h"
#include "numbers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using Severity = QuestFinding::Severity;
using Area = QuestFinding::Area;

const QSet<QString>& pythonKeywords()
{
    static const QSet<QString> words{"and",    "as",   "assert", "break",  "class", "continue", "def",
                                     "del",    "elif", "else",   "except", "exec",  "finally",  "for",
                                     "from",   "global", "if",   "import", "in",    "is",       "lambda",
                                     "not",    "or",   "pass",   "print",  "raise", "return",   "try",
                                     "while",  "with", "yield"};
    return words;
}

// Names the script binds at module level after the variable part (or imports before it), so a
// variable of the same name ends up meaning the script's object, not the id.
const QSet<QString>& scriptNames()
{
    static const QSet<QString> names{"QUEST",    "CREATED", "STARTED", "COMPLETED", "completed", "check",
                                     "st_check", "Quest",   "State",   "QuestState", "JQuest",   "sys",
                                     "True",     "False",   "None"};
    return names;
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isWordChar(QChar c) { return isAsciiLetter(c) || isDigit(c) || c == QLatin1Char('_'); }

bool isIdentifier(const QString& s)
{
    if (s.isEmpty() || isDigit(s.front())) return false;
    for (QChar c : s)
        if (!isWordChar(c)) return false;
    return !pythonKeywords().contains(s);
}

bool isNumberWord(const QString& w)
{
    if (w.size() > 2 && w[0] == QLatin1Char('0') && (w[1] == QLatin1Char('x') || w[1] == QLatin1Char('X'))) {
        for (qsizetype i = 2; i < w.size(); ++i)
            if (!isDigit(w[i]) && !(w[i].toLower() >= QLatin1Char('a') && w[i].toLower() <= QLatin1Char('f')))
                return false;
        return true;
    }
    for (QChar c : w)
        if (!isDigit(c)) return false;
    return !(w.size() > 1 && w[0] == QLatin1Char('0') && (w.contains(QLatin1Char('8')) || w.contains(QLatin1Char('9'))));
}

// True when the text cannot stand inside any expression of the script: Python's tokenizer or
// parser rejects it wherever the writer puts it, so even a handler body fails to load.
bool lexicallyBroken(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return true;
    int depth = 0;
    QString previousWord;
    bool blankSincePrevious = false;
    for (qsizetype i = 0; i < t.size();) {
        const QChar c = t[i];
        if (c.unicode() > 0x7e || c.unicode() < 0x20) return true;
        if (QStringLiteral("'\"`:;$?!@#\\=").contains(c)) return true;
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) ++depth;
        if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth < 0) return true;
        }
        if (isWordChar(c)) {
            qsizetype end = i;
            while (end < t.size() && isWordChar(t[end])) ++end;
            const QString word = t.mid(i, end - i);
            if (isDigit(word.front()) && !isNumberWord(word)) return true; // 1ABC, 08
            // Two words with only blanks between them: "1 2", "ten items".
            if (!previousWord.isEmpty() && blankSincePrevious && !pythonKeywords().contains(word) &&
                !pythonKeywords().contains(previousWord))
                return true;
            previousWord = word;
            blankSincePrevious = false;
            i = end;
            continue;
        }
        if (c == QLatin1Char(' ')) {
            blankSincePrevious = true;
        } else {
            previousWord.clear();
        }
        ++i;
    }
    return depth != 0;
}

// Where a number text lands in the script decides what a wrong one does.
enum class Context {
    Module,    // a module-level line: a wrong text stops the load
    Condition, // "if ... >= N :" in a handler
    CallFirst, // the first argument of a call in a handler: "(N,"
    CallLast,  // the last argument of a call in a handler: ",N)"
};
enum class Range { None, Int32, Int64 };

struct Problem {
    Severity severity;
    QString why;
};

QString quoted(const QString& s) { return s.isEmpty() ? QStringLiteral("(empty)") : s; }

std::optional<Problem> numberProblem(const QString& text, Context context, Range range, bool rangeStopsLoad)
{
    const bool inModule = context == Context::Module;
    const Severity runtime = inModule ? Severity::WillNotLoad : Severity::WillMisbehave;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        // "f(X,)" is still a call in Python; every other place needs a value.
        if (context == Context::CallLast)
            return Problem{Severity::WillMisbehave, QStringLiteral("(empty) makes the call fail when it runs")};
        return Problem{Severity::WillNotLoad, QStringLiteral("(empty) leaves a gap in the script")};
    }
    QString body = t;
    if (body.front() == QLatin1Char('+') || body.front() == QLatin1Char('-')) body.remove(0, 1);

    if (!body.isEmpty() && std::all_of(body.begin(), body.end(), isDigit)) {
        if (body.size() > 1 && body.front() == QLatin1Char('0')) {
            if (body.contains(QLatin1Char('8')) || body.contains(QLatin1Char('9')))
                return Problem{Severity::WillNotLoad,
                               t + QStringLiteral(" has a leading zero: Python reads it as an octal number, and "
                                                  "8 and 9 are no octal digits")};
            bool ok = false;
            const qulonglong octal = body.toULongLong(&ok, 8);
            if (!ok || octal != 0)
                return Problem{Severity::WillMisbehave,
                               t + QStringLiteral(" has a leading zero: Python reads it as the octal number %1")
                                       .arg(ok ? QString::number(octal) : QStringLiteral("it is"))};
            return std::nullopt;
        }
        if (range != Range::None) {
            bool ok = false;
            const qlonglong value = t.toLongLong(&ok);
            const qlonglong low = range == Range::Int32 ? std::numeric_limits<qint32>::min()
                                                        : std::numeric_limits<qint64>::min();
            const qlonglong high = range == Range::Int32 ? std::numeric_limits<qint32>::max()
                                                         : std::numeric_limits<qint64>::max();
            if (!ok || value < low || value > high)
                return Problem{rangeStopsLoad ? Severity::WillNotLoad : Severity::WillMisbehave,
                               t + (range == Range::Int32 ? QStringLiteral(" is beyond the Java int range")
                                                          : QStringLiteral(" is beyond the Java long range"))};
        }
        return std::nullopt;
    }
    if (isNumberWord(body)) return std::nullopt; // 0x1F: Python reads the same number
    if (body.startsWith(QLatin1Char('$')))
        return Problem{Severity::WillNotLoad, t + QStringLiteral(" has the hex prefix $, which Python does not know")};
    if (isIdentifier(body)) {
        const bool hex = body.size() > 1 && (body[0] == QLatin1Char('x') || body[0] == QLatin1Char('X'));
        return Problem{runtime, hex ? t + QStringLiteral(" has the hex prefix x: Python reads it as a name")
                                    : t + QStringLiteral(" is not a whole number: Python reads it as a name")};
    }
    const bool syntaxError = inModule || lexicallyBroken(t) || pythonKeywords().contains(body) ||
                             (context == Context::Condition && t.contains(QLatin1Char(',')));
    return Problem{syntaxError ? Severity::WillNotLoad : Severity::WillMisbehave,
                   t + QStringLiteral(" is not a whole number")};
}

struct Place {
    Area area;
    int row;
    int column;
};

QString label(const Place& p)
{
    if (p.row == 0 && p.area >= Area::Drops) {
        static const char* const tables[] = {"Drops", "Rewards", "Starter NPCs", "Exchanges"};
        return QLatin1String(tables[int(p.area) - int(Area::Drops)]);
    }
    switch (p.area) {
    case Area::Drops: return QStringLiteral("Drop row %1").arg(p.row);
    case Area::Rewards: return QStringLiteral("Reward row %1").arg(p.row);
    case Area::Starters: return QStringLiteral("Starter NPC %1").arg(p.row);
    case Area::Exchanges: return QStringLiteral("Exchange row %1").arg(p.row);
    case Area::Name: return QStringLiteral("Quest name");
    case Area::Id: return QStringLiteral("Quest ID");
    case Area::MinLevel: return QStringLiteral("Minimum level");
    case Area::Xp: return QStringLiteral("XP amount");
    case Area::Sp: return QStringLiteral("SP amount");
    }
    return {};
}

// One place where an entry's text goes into the script.
struct Occurrence {
    QString entry;
    Place place;
    bool bound = false;        // its variable line is written (the first entry of its id)
    bool moduleRef = false;    // its variable is used on a module-level line
    bool functionRef = false;  // its variable is used inside a handler
    bool idAsNumber = false;   // its id digits are written as a number
    bool idRangeStopsLoad = false;
    bool idInFunctionName = false; // its id is part of a getCount_ function's name
};

// A module-level assignment of the variable part, in the order the writer writes them.
struct Binding {
    QString name;
    QString value;
    QString key; // the folded id for an entry; empty for a drop chance
    Place place;
};

class Checker {
public:
    Checker(const TQuestDefinition& quest, QChar separator) : q(quest), m_separator(separator) {}

    QList<QuestFinding> run()
    {
        checkFields();
        simulateVariablePart();
        collectReferences();
        resolveBindings();
        for (const Occurrence& o : m_occurrences) {
            checkVariable(o);
            checkId(o);
        }
        checkDropChances();
        checkRows();
        std::stable_sort(m_findings.begin(), m_findings.end(), [](const QuestFinding& a, const QuestFinding& b) {
            if (a.area != b.area) return a.area < b.area;
            if (a.row != b.row) return a.row < b.row;
            return a.column < b.column;
        });
        return m_findings;
    }

private:
    void add(Severity severity, const Place& place, const QString& text)
    {
        m_findings.append({severity, place.area, place.row, place.column, label(place) + QStringLiteral(": ") + text});
    }
    void addNumber(const Place& place, const QString& what, const QString& value, Context context, Range range,
                   bool rangeStopsLoad)
    {
        if (const auto problem = numberProblem(value, context, range, rangeStopsLoad))
            add(problem->severity, place,
                (what.isEmpty() ? QString() : what + QLatin1Char(' ')) + problem->why);
    }

    void checkFields()
    {
        const Place name{Area::Name, 0, -1};
        if (q.Name.isEmpty()) {
            add(Severity::WillNotLoad, name, QStringLiteral("empty: the compile refuses it"));
        } else if (IsRefusedQuestName(q.Name)) {
            add(Severity::WillNotLoad, name,
                q.Name + QStringLiteral(" holds a character the compile refuses (\", \\, / or a control character)"));
        } else {
            if (q.Name.contains(QLatin1Char(' ')))
                add(Severity::WillMisbehave, name,
                    q.Name + QStringLiteral(" holds a blank: the start page's link \"bypass -h Quest ") + q.Name +
                        QStringLiteral(" agree\" names the quest ") + q.Name.section(QLatin1Char(' '), 0, 0,
                                                                                     QString::SectionSkipEmpty));
            // The script declares no encoding, so Python 2 refuses any byte above 127 in it.
            if (std::any_of(q.Name.begin(), q.Name.end(), [](QChar c) { return c.unicode() > 0x7f; }))
                add(Severity::WillNotLoad, name,
                    q.Name + QStringLiteral(" holds letters outside ASCII, which a script without an encoding "
                                            "line may not hold"));
        }

        const Place id{Area::Id, 0, -1};
        bool idAccepted = false;
        try {
            idAccepted = !q.Id.isEmpty() && StrToInt(q.Id) >= 1;
        } catch (const EConvertError&) {
        }
        if (!idAccepted)
            add(Severity::WillNotLoad, id,
                quoted(q.Id) + QStringLiteral(" is not a whole number of 1 or more: the compile refuses it"));
        else
            addNumber(id, QString(), q.Id, Context::Module, Range::Int32, true);

        addNumber({Area::MinLevel, 0, -1}, QString(), q.MinLevel, Context::Condition, Range::None, false);
        if (q.GiveXp) {
            // The engine takes the experience as a Java long and the skill points as an int.
            addNumber({Area::Xp, 0, -1}, QString(), q.Xp, Context::CallFirst, Range::Int64, false);
            addNumber({Area::Sp, 0, -1}, QString(), q.Sp, Context::CallLast, Range::Int32, false);
        }
    }

    // The writer's variable part, step by step: which entry binds which id, and which drop row
    // sets its item's chance.
    qsizetype define(const QString& entry, const Place& place)
    {
        Occurrence o{entry, place};
        const QString key = EntryId(entry);
        if (m_definedKeys.insert(key)) {
            o.bound = true;
            o.idAsNumber = true;
            m_bindings.append({EntryVariable(entry), key, key.toCaseFolded(), place});
            m_idBinding.insert(key.toCaseFolded(), m_bindings.size() - 1);
        }
        m_occurrences.append(o);
        return m_occurrences.size() - 1;
    }

    void simulateVariablePart()
    {
        for (qsizetype r = 0; r < q.Drops.size(); ++r) {
            const TDropRow& row = q.Drops[r];
            const int n = int(r) + 1;
            m_dropItem.append(define(row.QuestItem, {Area::Drops, n, 1}));
            m_dropMonster.append(define(row.Monster, {Area::Drops, n, 0}));
            const QString variable = EntryVariable(row.QuestItem);
            if (!m_definedKeys.contains(variable)) {
                const Place rate{Area::Drops, n, 2};
                QString number;
                try {
                    const int64_t chance = DropNumber(row.DropRate, m_separator);
                    number = QString::number(chance);
                    if (chance < std::numeric_limits<qint32>::min() || chance > std::numeric_limits<qint32>::max())
                        add(Severity::WillNotLoad, rate,
                            QStringLiteral("drop rate %1 gives the drop number %2, beyond the Java int range")
                                .arg(row.DropRate, number));
                } catch (const EConvertError& e) {
                    add(Severity::WillNotLoad, rate, QStringLiteral("drop rate: ") + e.text() +
                                                         QStringLiteral(" (the compile stops here)"));
                }
                m_bindings.append({variable + QStringLiteral("_DROP"), number, QString(), rate});
                m_definedKeys.insert(variable);
            }
        }
        for (qsizetype r = 0; r < q.Rewards.size(); ++r)
            m_rewardItem.append(define(q.Rewards[r].RewardItem, {Area::Rewards, int(r) + 1, 2}));
        for (qsizetype r = 0; r < q.Exchanges.size(); ++r) {
            const TExchangeRow& row = q.Exchanges[r];
            const int n = int(r) + 1;
            m_exchangeNpc.append(define(row.Npc, {Area::Exchanges, n, 0}));
            m_exchangeNeeded.append(row.ItemNeeded.isEmpty() ? -1 : define(row.ItemNeeded, {Area::Exchanges, n, 1}));
            m_exchangeReward.append(define(row.ItemReward, {Area::Exchanges, n, 3}));
        }
        for (qsizetype i = 0; i < q.StarterNpcs.size(); ++i) {
            const qsizetype o = define(q.StarterNpcs[i], {Area::Starters, int(i) + 1, 0});
            m_occurrences[o].idAsNumber = true; // QUEST.addStartNpc(id)
            m_occurrences[o].idRangeStopsLoad = true;
        }
        // The reward's own quest item is not defined; it is only used.
        for (qsizetype r = 0; r < q.Rewards.size(); ++r) {
            m_occurrences.append({q.Rewards[r].QuestItem, {Area::Rewards, int(r) + 1, 0}});
            m_rewardQuestItem.append(m_occurrences.size() - 1);
        }
    }

    // Marks where each entry's variable and id are used after the variable part.
    void collectReferences()
    {
        CaseFoldedSet countFunctions;
        for (qsizetype i : m_dropItem) {
            Occurrence& o = m_occurrences[i];
            o.moduleRef = o.functionRef = true; // addQuestDrop, getCount_
            o.idInFunctionName = true;
            o.idRangeStopsLoad = true;
            countFunctions.insert(EntryId(o.entry));
            m_broughtIn.insert(EntryId(o.entry));
            m_moduleRefs.insert(EntryVariable(o.entry));
            m_moduleRefs.insert(EntryVariable(o.entry) + QStringLiteral("_DROP"));
        }
        for (qsizetype i : m_dropMonster) {
            Occurrence& o = m_occurrences[i];
            o.moduleRef = true; // addQuestDrop, addKillId
            o.idRangeStopsLoad = true;
            m_moduleRefs.insert(EntryVariable(o.entry));
        }
        for (qsizetype i : m_rewardQuestItem) {
            Occurrence& o = m_occurrences[i];
            o.functionRef = true;
            if (countFunctions.insert(EntryId(o.entry))) o.idInFunctionName = true;
        }
        for (qsizetype i : m_rewardItem) m_occurrences[i].functionRef = true;
        for (qsizetype i : m_exchangeNeeded)
            if (i >= 0) m_occurrences[i].functionRef = true;
        for (qsizetype i : m_exchangeReward) {
            m_occurrences[i].functionRef = true;
            m_broughtIn.insert(EntryId(m_occurrences[i].entry));
        }
        // STARTED.addTalkId(id) for each id first met, starters before exchange NPCs.
        CaseFoldedSet talkIds;
        for (const QString& npc : q.StarterNpcs) talkIds.insert(EntryId(npc));
        for (qsizetype i : m_exchangeNpc) {
            Occurrence& o = m_occurrences[i];
            o.functionRef = true; // if npcid == ...
            o.idRangeStopsLoad = true;
            if (talkIds.insert(EntryId(o.entry))) o.idAsNumber = true;
        }
    }

    // The value each name has once the script has loaded: the last assignment wins, and the
    // script's own names are assigned after the variable part.
    void resolveBindings()
    {
        for (qsizetype i = 0; i < m_bindings.size(); ++i) {
            const Binding& b = m_bindings[i];
            const auto earlier = m_final.constFind(b.name);
            if (earlier != m_final.constEnd()) {
                const Binding& lost = m_bindings[*earlier];
                if (lost.value != b.value) m_overwrittenBy.insert(*earlier, i);
            }
            m_final.insert(b.name, i);
        }
    }

    QString describe(const Binding& b) const
    {
        return b.key.isEmpty() ? QStringLiteral("the drop chance %1 (%2)").arg(quoted(b.value), label(b.place))
                               : QStringLiteral("the id %1 (%2)").arg(quoted(b.value), label(b.place));
    }

    void checkVariable(const Occurrence& o)
    {
        if (!o.bound && !o.moduleRef && !o.functionRef) return; // a starter whose id is bound already
        const QString v = EntryVariable(o.entry);
        const QString key = EntryId(o.entry).toCaseFolded();
        const bool atLoad = o.bound || o.moduleRef;

        if (!isIdentifier(v)) {
            const Severity s = atLoad || lexicallyBroken(v) ? Severity::WillNotLoad : Severity::WillMisbehave;
            if (v.isEmpty())
                add(s, o.place, quoted(o.entry) + QStringLiteral(" has no variable name (no \" ( \" in it)"));
            else
                add(s, o.place, QStringLiteral("variable name %1 is not a valid name in the script").arg(v));
            return;
        }
        if (scriptNames().contains(v)) {
            add(m_moduleRefs.contains(v) ? Severity::WillNotLoad : Severity::WillMisbehave, o.place,
                QStringLiteral("variable name %1 collides with the script's own %1").arg(v));
            return;
        }
        if (o.bound) {
            const auto lost = m_overwrittenBy.constFind(m_idBinding.value(key));
            if (lost != m_overwrittenBy.constEnd()) {
                const Binding& winner = m_bindings[m_final.value(v)];
                add(Severity::WillMisbehave, o.place,
                    QStringLiteral("variable name %1 is bound to %2 here, but later to %3, which wins: %2 is never "
                                   "used")
                        .arg(v, quoted(EntryId(o.entry)), describe(winner)));
                return;
            }
        }
        if (!o.moduleRef && !o.functionRef) return;
        const auto final = m_final.constFind(v);
        if (final == m_final.constEnd()) {
            if (o.place.area == Area::Rewards && o.place.column == 0 && !broughtIn(EntryId(o.entry))) return; // said by the row
            const auto first = m_idBinding.constFind(key);
            const QString why = first == m_idBinding.constEnd()
                                    ? QStringLiteral("variable name %1 is never bound").arg(v)
                                    : QStringLiteral("variable name %1 is never bound: its id %2 is bound as %3 (%4)")
                                          .arg(v, EntryId(o.entry), m_bindings[*first].name,
                                               label(m_bindings[*first].place));
            add(o.moduleRef ? Severity::WillNotLoad : Severity::WillMisbehave, o.place, why);
            return;
        }
        const Binding& b = m_bindings[*final];
        if (b.key != key)
            add(Severity::WillMisbehave, o.place,
                QStringLiteral("variable name %1 stands for %2, not for the id %3")
                    .arg(v, describe(b), quoted(EntryId(o.entry))));
    }

    // Quest items a player can come by: those dropped and those an exchange gives.
    bool broughtIn(const QString& id) const { return m_broughtIn.contains(id); }

    void checkId(const Occurrence& o)
    {
        const QString id = EntryId(o.entry);
        if (o.idAsNumber) {
            if (const auto problem = numberProblem(id, Context::Module, Range::Int32, o.idRangeStopsLoad)) {
                add(problem->severity, o.place, QStringLiteral("id ") + problem->why);
                return;
            }
        }
        if (o.idInFunctionName && !std::all_of(id.begin(), id.end(), isWordChar))
            add(Severity::WillNotLoad, o.place,
                QStringLiteral("id %1 cannot be part of the function name getCount_%1").arg(id));
    }

    // Each addQuestDrop line names its item's chance variable; it must hold that chance.
    void checkDropChances()
    {
        for (qsizetype r = 0; r < m_dropItem.size(); ++r) {
            const QString v = EntryVariable(m_occurrences[m_dropItem[r]].entry);
            if (!isIdentifier(v)) continue; // said already
            const QString name = v + QStringLiteral("_DROP");
            const Place place{Area::Drops, int(r) + 1, 2};
            const auto final = m_final.constFind(name);
            if (final == m_final.constEnd()) {
                add(Severity::WillNotLoad, place, QStringLiteral("drop chance variable %1 is never bound").arg(name));
            } else if (!m_bindings[*final].key.isEmpty()) {
                add(Severity::WillMisbehave, place,
                    QStringLiteral("drop chance variable %1 stands for %2").arg(name, describe(m_bindings[*final])));
            }
        }
    }

    void checkRows()
    {
        if (q.Rewards.isEmpty())
            add(Severity::WillMisbehave, {Area::Rewards, 0, -1},
                QStringLiteral("no rows, so the quest can never complete"));
        for (qsizetype r = 0; r < q.Rewards.size(); ++r) {
            const TRewardRow& row = q.Rewards[r];
            const int n = int(r) + 1;
            if (!broughtIn(EntryId(row.QuestItem)))
                add(Severity::WillMisbehave, {Area::Rewards, n, 0},
                    QStringLiteral("quest item %1 is neither dropped nor given by an exchange: the quest cannot "
                                   "complete")
                        .arg(quoted(row.QuestItem)));
            addNumber({Area::Rewards, n, 1}, QStringLiteral("quantity"), row.QuestItemCount, Context::Condition,
                      Range::None, false);
            addNumber({Area::Rewards, n, 3}, QStringLiteral("quantity"), row.RewardItemCount, Context::CallLast,
                      Range::Int64, false);
        }
        for (qsizetype r = 0; r < q.Exchanges.size(); ++r) {
            const TExchangeRow& row = q.Exchanges[r];
            const int n = int(r) + 1;
            if (row.ItemNeeded.isEmpty())
                add(Severity::WillMisbehave, {Area::Exchanges, n, 1},
                    QStringLiteral("%1 asks for nothing, so it gives %2 on every talk")
                        .arg(quoted(row.Npc), quoted(row.ItemReward)));
            else
                addNumber({Area::Exchanges, n, 2}, QStringLiteral("quantity"), row.ItemNeededCount,
                          Context::Condition, Range::None, false);
            addNumber({Area::Exchanges, n, 4}, QStringLiteral("quantity"), row.ItemRewardCount, Context::CallLast,
                      Range::Int64, false);
        }
    }

    const TQuestDefinition& q;
    const QChar m_separator;
    QList<QuestFinding> m_findings;
    CaseFoldedSet m_definedKeys;
    QList<Occurrence> m_occurrences;
    QList<qsizetype> m_dropItem, m_dropMonster, m_rewardItem, m_rewardQuestItem, m_exchangeNpc, m_exchangeNeeded,
        m_exchangeReward;
    QList<Binding> m_bindings;
    QHash<QString, qsizetype> m_idBinding;     // folded id -> its binding
    QHash<QString, qsizetype> m_final;         // name -> the binding it holds after loading
    QHash<qsizetype, qsizetype> m_overwrittenBy; // binding -> the later one that replaced its value
    QSet<QString> m_moduleRefs;                // names used on module-level lines
    CaseFoldedSet m_broughtIn;
};

} // namespace

QList<QuestFinding> QuestCheck(const TQuestDefinition& quest, QChar decimalSeparator)
{
    return Checker(quest, decimalSeparator).run();
}

QString QuestFindingLine(const QuestFinding& finding)
{
    return (finding.severity == QuestFinding::Severity::WillNotLoad ? QStringLiteral("will not load: ")
                                                                    : QStringLiteral("will misbehave: ")) +
           finding.text;
}

bool HasWillNotLoad(const QList<QuestFinding>& findings)
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const QuestFinding& f) { return f.severity == QuestFinding::Severity::WillNotLoad; });
}
