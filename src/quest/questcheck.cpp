#include "questcheck.h"

#include "compile.h"
#include "errors.h"
#include "numbers.h"
#include "scriptnames.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using Severity = QuestFinding::Severity;
using Area = QuestFinding::Area;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isWordChar(QChar c)
{
    return isDigit(c) || c == QLatin1Char('_') || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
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

QString quoted(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("(empty)") : s;
}

// Only texts that IsWholeNumberText accepts come here: the compile refuses every other.
std::optional<Problem> numberProblem(QStringView text, Context context, Range range, bool rangeStopsLoad)
{
    const Severity runtime = context == Context::Module ? Severity::WillNotLoad : Severity::WillMisbehave;
    const QStringView t = text.trimmed();
    QStringView body = t;
    if (body.front() == QLatin1Char('+') || body.front() == QLatin1Char('-'))
        body = body.sliced(1);

    if (std::all_of(body.begin(), body.end(), isDigit)) {
        if (body.size() > 1 && body.front() == QLatin1Char('0')) {
            if (body.contains(QLatin1Char('8')) || body.contains(QLatin1Char('9')))
                return Problem{Severity::WillNotLoad,
                               t.toString() +
                                   QStringLiteral(" has a leading zero: Python reads it as an octal number, and "
                                                  "8 and 9 are no octal digits")};
            bool ok = false;
            const qulonglong octal = body.toULongLong(&ok, 8);
            if (!ok || octal != 0)
                return Problem{Severity::WillMisbehave,
                               t.toString() +
                                   QStringLiteral(" has a leading zero: Python reads it as the octal number %1")
                                       .arg(ok ? QString::number(octal) : QStringLiteral("it is"))};
            return std::nullopt;
        }
        // Nine digits fit any range.
        if (range != Range::None && body.size() > 9) {
            bool ok = false;
            const qlonglong value = t.toLongLong(&ok);
            const qlonglong low =
                range == Range::Int32 ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint64>::min();
            const qlonglong high =
                range == Range::Int32 ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint64>::max();
            if (!ok || value < low || value > high)
                return Problem{rangeStopsLoad ? Severity::WillNotLoad : Severity::WillMisbehave,
                               t.toString() + (range == Range::Int32
                                                   ? QStringLiteral(" is beyond the Java int range")
                                                   : QStringLiteral(" is beyond the Java long range"))};
        }
        return std::nullopt;
    }
    if (body.startsWith(QLatin1Char('$')))
        return Problem{Severity::WillNotLoad,
                       t.toString() + QStringLiteral(" has the hex prefix $, which Python does not know")};
    if (body.front() == QLatin1Char('x') || body.front() == QLatin1Char('X'))
        return Problem{runtime, t.toString() + QStringLiteral(" has the hex prefix x: Python reads it as a name")};
    return std::nullopt; // 0x1F: Python reads the same number
}

// A whole number of 0 or less, as StrToInt reads it.
bool notPositive(QStringView text)
{
    QStringView body = text.trimmed();
    if (body.startsWith(QLatin1Char('-')))
        return true;
    if (body.startsWith(QLatin1Char('+')))
        body = body.sliced(1);
    if (body.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        body = body.sliced(2);
    else if (body.startsWith(QLatin1Char('$')) || body.startsWith(QLatin1Char('x'), Qt::CaseInsensitive))
        body = body.sliced(1);
    return std::all_of(body.begin(), body.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

// "Name ( ID )" with a name and an id, as a lookup writes it.
bool isLookupEntry(const QuestNames::Entry& e)
{
    const QStringView entry(*e.text);
    const qsizetype at = e.nameLength, n = entry.size();
    return at > 0 && n - at - 5 > 0 && entry[n - 2] == u' ' && entry[n - 1] == u')' &&
           e.id == entry.sliced(at + 3, n - at - 5);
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
    case Area::Drops:
        return QStringLiteral("Drop row %1").arg(p.row);
    case Area::Rewards:
        return QStringLiteral("Reward row %1").arg(p.row);
    case Area::Starters:
        return QStringLiteral("Starter NPC %1").arg(p.row);
    case Area::Exchanges:
        return QStringLiteral("Exchange row %1").arg(p.row);
    case Area::Name:
        return QStringLiteral("Quest name");
    case Area::Id:
        return QStringLiteral("Quest ID");
    case Area::MinLevel:
        return QStringLiteral("Minimum level");
    case Area::Xp:
        return QStringLiteral("XP amount");
    case Area::Sp:
        return QStringLiteral("SP amount");
    }
    return {};
}

// One place where an entry's text goes into the script.
struct Occurrence {
    const QuestNames::Entry* entry;
    Place place;
    // Bits: a large quest has tens of thousands of occurrences.
    bool bound : 1 = false;       // its variable line is written (the first entry of its id)
    bool moduleRef : 1 = false;   // its variable is used on a module-level line
    bool functionRef : 1 = false; // its variable is used inside a handler
    bool idAsNumber : 1 = false;  // its id digits are written as a number
    bool idRangeStopsLoad : 1 = false;
    bool idInFunctionName : 1 = false; // its id is part of a getCount_ function's name
};

// A module-level assignment of the variable part, in the order the writer writes them. Kept
// small: a large quest has tens of thousands.
struct Binding {
    int name; // in QuestNames::names()
    int key;  // the folded id for an entry; -1 for a drop chance
    int ref;  // the occurrence of the entry, or the drop row of the chance
};

quint64 placeKey(const Place& p)
{
    return quint64(p.area) << 48 | quint64(quint32(p.row)) << 16 | quint64(quint16(p.column));
}

class Checker {
public:
    Checker(const TQuestDefinition& quest, QChar separator, const QuestNames& names)
        : q(quest), m_separator(separator), m_names(names)
    {
        // Names the script binds at module level after the variable part (or imports before
        // it), so a variable of the same name ends up meaning the script's object, not the id.
        // Only a name some variable has can meet a variable.
        for (const char* name : {"QUEST", "CREATED", "STARTED", "COMPLETED", "completed", "check", "st_check", "Quest",
                                 "State", "QuestState", "JQuest", "sys", "True", "False", "None"}) {
            const QString text = QString::fromLatin1(name);
            if (const int known = m_names.names().find(Spelling(text)); known >= 0)
                m_scriptName[known] = true;
        }
    }

    QList<QuestFinding> run()
    {
        const qsizetype entries =
            2 * q.Drops.size() + 2 * q.Rewards.size() + 3 * q.Exchanges.size() + q.StarterNpcs.size();
        m_occurrences.reserve(size_t(entries));
        m_bindings.reserve(size_t(entries + q.Drops.size()));
        m_findings = QuestRefusals(q, m_names);
        for (const QuestFinding& f : m_findings)
            m_refused.insert(placeKey({f.area, f.row, f.column}));
        checkFields();
        simulateVariablePart();
        collectReferences();
        resolveBindings();
        for (const Occurrence& o : m_occurrences) {
            checkVariable(o);
            checkId(o);
        }
        checkDropChances();
        checkDropRates();
        checkRows();
        std::stable_sort(m_findings.begin(), m_findings.end(), [](const QuestFinding& a, const QuestFinding& b) {
            if (a.area != b.area)
                return a.area < b.area;
            if (a.row != b.row)
                return a.row < b.row;
            return a.column < b.column;
        });
        return m_findings;
    }

private:
    void add(Severity severity, const Place& place, const QString& text)
    {
        m_findings.append({severity, place.area, place.row, place.column, label(place) + QStringLiteral(": ") + text});
    }
    void addRefusal(const Place& place, const QString& text)
    {
        add(Severity::WillNotLoad, place, text);
        m_findings.back().refused = true;
    }
    bool refused(const Place& place) const { return !m_refused.isEmpty() && m_refused.contains(placeKey(place)); }
    QString text(int name) const { return m_names.names().text(name); }
    static QString idText(const Occurrence& o) { return o.entry->id.toString(); }
    static const QString& entryText(const Occurrence& o) { return *o.entry->text; }

    void addNumber(const Place& place, const QString& what, QStringView value, Context context, Range range,
                   bool rangeStopsLoad)
    {
        if (refused(place))
            return;
        if (const auto problem = numberProblem(value, context, range, rangeStopsLoad))
            add(problem->severity, place, (what.isEmpty() ? QString() : what + QLatin1Char(' ')) + problem->why);
    }

    void checkFields()
    {
        const Place name{Area::Name, 0, -1};
        if (q.Name.isEmpty()) {
            addRefusal(name, QStringLiteral("empty: the compile refuses it"));
        } else if (IsRefusedQuestName(q.Name)) {
            addRefusal(name, q.Name + QStringLiteral(
                                          " holds a character the compile refuses (\", \\, / or a control character)"));
        } else {
            if (q.Name.contains(QLatin1Char(' ')))
                add(Severity::WillMisbehave, name,
                    q.Name + QStringLiteral(" holds a blank: the start page's link \"bypass -h Quest ") + q.Name +
                        QStringLiteral(" agree\" names the quest ") +
                        q.Name.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
        }

        const Place id{Area::Id, 0, -1};
        bool idAccepted = false;
        try {
            idAccepted = !q.Id.isEmpty() && StrToInt(q.Id) >= 1;
        } catch (const EConvertError&) {
        }
        if (!idAccepted)
            addRefusal(id,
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
    qsizetype define(const QuestNames::Entry& entry, const Place& place)
    {
        Occurrence o{&entry, place};
        // A refused id is never written; what it would bind says nothing more.
        if (!refused(place)) {
            char& defined = m_definedKeys[entry.key];
            if (!defined) {
                defined = true;
                o.bound = true;
                o.idAsNumber = true;
                m_bindings.push_back({entry.variable, entry.key, int(m_occurrences.size())});
                m_idBinding[entry.key] = int(m_bindings.size() - 1);
            }
        }
        m_occurrences.push_back(o);
        return qsizetype(m_occurrences.size() - 1);
    }

    // The drop chance of each row, or nothing for a rate that does not convert.
    void convertDropRates()
    {
        m_chances.reserve(size_t(q.Drops.size()));
        for (const TDropRow& row : q.Drops) {
            try {
                m_chances.push_back(DropNumber(row.DropRate, m_separator));
            } catch (const EConvertError&) {
                m_chances.push_back(std::nullopt);
            }
        }
    }

    void simulateVariablePart()
    {
        convertDropRates();
        for (qsizetype r = 0; r < q.Drops.size(); ++r) {
            const TDropRow& row = q.Drops[r];
            const int n = int(r) + 1;
            m_dropItem.push_back(define(m_names.dropItem(r), {Area::Drops, n, 1}));
            m_dropMonster.push_back(define(m_names.dropMonster(r), {Area::Drops, n, 0}));
            const int itemVariable = m_names.dropItem(r).variable;
            char& defined = m_definedKeys[m_names.foldedVariable(itemVariable)];
            if (!defined) {
                const Place rate{Area::Drops, n, 2};
                const std::optional<int64_t> chance = m_chances[size_t(r)];
                if (chance) {
                    if (*chance < std::numeric_limits<qint32>::min() || *chance > std::numeric_limits<qint32>::max())
                        add(Severity::WillNotLoad, rate,
                            QStringLiteral("drop rate %1 gives the drop number %2, beyond the Java int range")
                                .arg(row.DropRate, QString::number(*chance)));
                } else {
                    try {
                        DropNumber(row.DropRate, m_separator);
                    } catch (const EConvertError& e) {
                        addRefusal(rate, QStringLiteral("drop rate: ") + e.text() +
                                             QStringLiteral(" (the compile stops here)"));
                    }
                }
                m_bindings.push_back({m_names.dropChanceName(itemVariable), -1, int(r)});
                defined = true;
            }
        }
        for (qsizetype r = 0; r < q.Rewards.size(); ++r)
            m_rewardItem.push_back(define(m_names.rewardItem(r), {Area::Rewards, int(r) + 1, 2}));
        for (qsizetype r = 0; r < q.Exchanges.size(); ++r) {
            const int n = int(r) + 1;
            m_exchangeNpc.push_back(define(m_names.exchangeNpc(r), {Area::Exchanges, n, 0}));
            m_exchangeNeeded.push_back(
                q.Exchanges[r].ItemNeeded.isEmpty() ? -1 : define(m_names.exchangeNeeded(r), {Area::Exchanges, n, 1}));
            m_exchangeReward.push_back(define(m_names.exchangeReward(r), {Area::Exchanges, n, 3}));
        }
        for (qsizetype i = 0; i < q.StarterNpcs.size(); ++i) {
            const qsizetype o = define(m_names.starter(i), {Area::Starters, int(i) + 1, 0});
            m_occurrences[size_t(o)].idAsNumber = true; // QUEST.addStartNpc(id)
            m_occurrences[size_t(o)].idRangeStopsLoad = true;
        }
        // The reward's own quest item is not defined; it is only used.
        for (qsizetype r = 0; r < q.Rewards.size(); ++r) {
            m_occurrences.push_back({&m_names.rewardQuestItem(r), {Area::Rewards, int(r) + 1, 0}});
            m_rewardQuestItem.push_back(qsizetype(m_occurrences.size() - 1));
        }
    }

    // Only the script's own names matter on module-level lines: one of them used as a variable
    // there stops the load.
    void noteModuleRef(int name)
    {
        if (m_scriptName.value(name))
            m_moduleRef[name] = true;
    }

    // Marks where each entry's variable and id are used after the variable part.
    void collectReferences()
    {
        ByName<char> countFunctions(false);
        for (qsizetype i : m_dropItem) {
            Occurrence& o = m_occurrences[size_t(i)];
            o.moduleRef = o.functionRef = true; // addQuestDrop, getCount_
            o.idInFunctionName = true;
            o.idRangeStopsLoad = true;
            countFunctions[o.entry->key] = true;
            m_broughtIn[o.entry->key] = true;
            noteModuleRef(o.entry->variable); // no script name ends in _DROP
        }
        for (qsizetype i : m_dropMonster) {
            Occurrence& o = m_occurrences[size_t(i)];
            o.moduleRef = true; // addQuestDrop, addKillId
            o.idRangeStopsLoad = true;
            noteModuleRef(o.entry->variable);
        }
        for (qsizetype i : m_rewardQuestItem) {
            Occurrence& o = m_occurrences[size_t(i)];
            o.functionRef = true;
            char& counted = countFunctions[o.entry->key];
            if (!counted) {
                counted = true;
                o.idInFunctionName = true;
            }
        }
        for (qsizetype i : m_rewardItem)
            m_occurrences[size_t(i)].functionRef = true;
        for (qsizetype i : m_exchangeNeeded)
            if (i >= 0)
                m_occurrences[size_t(i)].functionRef = true;
        for (qsizetype i : m_exchangeReward) {
            m_occurrences[size_t(i)].functionRef = true;
            m_broughtIn[m_occurrences[size_t(i)].entry->key] = true;
        }
        // STARTED.addTalkId(id) for each id first met, starters before exchange NPCs.
        ByName<char> talkIds(false);
        for (qsizetype i = 0; i < q.StarterNpcs.size(); ++i)
            talkIds[m_names.starter(i).key] = true;
        for (qsizetype i : m_exchangeNpc) {
            Occurrence& o = m_occurrences[size_t(i)];
            o.functionRef = true; // if npcid == ...
            o.idRangeStopsLoad = true;
            char& talks = talkIds[o.entry->key];
            if (!talks) {
                talks = true;
                o.idAsNumber = true;
            }
        }
    }

    // The value each name has once the script has loaded: the last assignment wins, and the
    // script's own names are assigned after the variable part.
    void resolveBindings()
    {
        for (int i = 0; i < int(m_bindings.size()); ++i) {
            const Binding& b = m_bindings[size_t(i)];
            int& final = m_final[b.name];
            if (final >= 0 && !sameValue(m_bindings[size_t(final)], b))
                m_overwrittenBy[final] = i;
            final = i;
        }
    }

    Place placeOf(const Binding& b) const
    {
        return b.key >= 0 ? m_occurrences[size_t(b.ref)].place : Place{Area::Drops, b.ref + 1, 2};
    }
    // What the line assigns, as written; a chance is made a text only where it is compared.
    QString valueOf(const Binding& b) const
    {
        if (b.key >= 0)
            return m_occurrences[size_t(b.ref)].entry->id.toString();
        const std::optional<int64_t>& chance = m_chances[size_t(b.ref)];
        return chance ? QString::number(*chance) : QString();
    }
    bool sameValue(const Binding& a, const Binding& b) const
    {
        if (a.key >= 0 && b.key >= 0)
            return m_occurrences[size_t(a.ref)].entry->id == m_occurrences[size_t(b.ref)].entry->id;
        return valueOf(a) == valueOf(b);
    }

    QString describe(const Binding& b) const
    {
        return b.key < 0 ? QStringLiteral("the drop chance %1 (%2)").arg(quoted(valueOf(b)), label(placeOf(b)))
                         : QStringLiteral("the id %1 (%2)").arg(quoted(valueOf(b)), label(placeOf(b)));
    }

    void checkVariable(const Occurrence& o)
    {
        if (!o.bound && !o.moduleRef && !o.functionRef)
            return; // a starter whose id is bound already
        if (refused(o.place))
            return;
        const int v = o.entry->variable;
        const int key = o.entry->key;
        if (m_scriptName.value(v)) {
            add(m_moduleRef.value(v) ? Severity::WillNotLoad : Severity::WillMisbehave, o.place,
                QStringLiteral("variable name %1 collides with the script's own %1").arg(text(v)));
            return;
        }
        if (o.bound) {
            const int lost = m_overwrittenBy.value(m_idBinding.value(key));
            if (lost >= 0) {
                const Binding& winner = m_bindings[size_t(m_final.value(v))];
                add(Severity::WillMisbehave, o.place,
                    QStringLiteral("variable name %1 is bound to %2 here, but later to %3, which wins: %2 is never "
                                   "used")
                        .arg(text(v), quoted(idText(o)), describe(winner)));
                return;
            }
        }
        if (!o.moduleRef && !o.functionRef)
            return;
        const int final = m_final.value(v);
        if (final < 0) {
            if (o.place.area == Area::Rewards && o.place.column == 0 && !m_broughtIn.value(key))
                return; // said by the row
            const int first = m_idBinding.value(key);
            const QString why = first < 0
                                    ? QStringLiteral("variable name %1 is never bound").arg(text(v))
                                    : QStringLiteral("variable name %1 is never bound: its id %2 is bound as %3 (%4)")
                                          .arg(text(v), idText(o), text(m_bindings[size_t(first)].name),
                                               label(placeOf(m_bindings[size_t(first)])));
            add(o.moduleRef ? Severity::WillNotLoad : Severity::WillMisbehave, o.place, why);
            return;
        }
        const Binding& b = m_bindings[size_t(final)];
        if (b.key != key)
            add(Severity::WillMisbehave, o.place,
                QStringLiteral("variable name %1 stands for %2, not for the id %3")
                    .arg(text(v), describe(b), quoted(idText(o))));
    }

    void checkId(const Occurrence& o)
    {
        if (refused(o.place))
            return;
        const QStringView id = o.entry->id;
        if (!isLookupEntry(*o.entry))
            add(Severity::WillMisbehave, o.place,
                QStringLiteral("%1 is not a lookup entry of the form Name ( ID )").arg(quoted(entryText(o))));
        if (o.idAsNumber) {
            if (const auto problem = numberProblem(id, Context::Module, Range::Int32, o.idRangeStopsLoad)) {
                add(problem->severity, o.place, QStringLiteral("id ") + problem->why);
                return;
            }
        }
        if (o.idInFunctionName && !std::all_of(id.begin(), id.end(), isWordChar))
            add(Severity::WillNotLoad, o.place,
                QStringLiteral("id %1 cannot be part of the function name getCount_%1").arg(idText(o)));
    }

    // Each addQuestDrop line names its item's chance variable; it must hold that chance.
    void checkDropChances()
    {
        for (qsizetype r = 0; r < qsizetype(m_dropItem.size()); ++r) {
            const int name = m_names.dropChanceName(m_names.dropItem(r).variable);
            const Place place{Area::Drops, int(r) + 1, 2};
            const int final = m_final.value(name);
            if (final < 0) {
                add(Severity::WillNotLoad, place,
                    QStringLiteral("drop chance variable %1 is never bound").arg(text(name)));
            } else if (m_bindings[size_t(final)].key >= 0) {
                add(Severity::WillMisbehave, place,
                    QStringLiteral("drop chance variable %1 stands for %2")
                        .arg(text(name), describe(m_bindings[size_t(final)])));
            }
        }
    }

    // Only the first row of a quest item sets its rate; a chance outside 0 to 100 % is not one.
    void checkDropRates()
    {
        ByName<int> first(-1); // folded item variable -> the row whose rate is written
        for (qsizetype r = 0; r < q.Drops.size(); ++r) {
            const TDropRow& row = q.Drops[r];
            const Place place{Area::Drops, int(r) + 1, 2};
            const std::optional<int64_t>& chance = m_chances[size_t(r)];
            int& earlier = first[m_names.foldedVariable(m_names.dropItem(r).variable)];
            if (earlier < 0) {
                earlier = int(r);
            } else if (chance != m_chances[size_t(earlier)]) {
                add(Severity::WillMisbehave, place,
                    QStringLiteral("drop rate %1 never takes effect: %2 keeps the rate of Drop row %3 (%4)")
                        .arg(quoted(row.DropRate), quoted(row.QuestItem))
                        .arg(earlier + 1)
                        .arg(quoted(q.Drops[earlier].DropRate)));
                continue;
            }
            if (chance && (*chance < 0 || *chance > 1000000))
                add(Severity::WillMisbehave, place,
                    QStringLiteral("drop rate %1 is outside 0 to 100 %").arg(row.DropRate));
        }
    }

    void addNotPositive(const Place& place, QStringView count, const QString& why)
    {
        if (!refused(place) && notPositive(count))
            add(Severity::WillMisbehave, place,
                QStringLiteral("quantity %1 is not more than 0: %2").arg(count.toString(), why));
    }

    void checkRows()
    {
        if (q.Rewards.isEmpty())
            add(Severity::WillMisbehave, {Area::Rewards, 0, -1},
                QStringLiteral("no rows, so the quest can never complete"));
        for (qsizetype r = 0; r < q.Rewards.size(); ++r) {
            const TRewardRow& row = q.Rewards[r];
            const int n = int(r) + 1;
            if (!m_broughtIn.value(m_names.rewardQuestItem(r).key))
                add(Severity::WillMisbehave, {Area::Rewards, n, 0},
                    QStringLiteral("quest item %1 is neither dropped nor given by an exchange: the quest cannot "
                                   "complete")
                        .arg(quoted(row.QuestItem)));
            addNumber({Area::Rewards, n, 1}, QStringLiteral("quantity"), row.QuestItemCount, Context::Condition,
                      Range::None, false);
            addNumber({Area::Rewards, n, 3}, QStringLiteral("quantity"), row.RewardItemCount, Context::CallLast,
                      Range::Int64, false);
            addNotPositive({Area::Rewards, n, 1}, row.QuestItemCount,
                           QStringLiteral("the quest completes without collecting anything"));
            addNotPositive({Area::Rewards, n, 3}, row.RewardItemCount, QStringLiteral("the reward gives nothing"));
        }
        for (qsizetype r = 0; r < q.Exchanges.size(); ++r) {
            const TExchangeRow& row = q.Exchanges[r];
            const int n = int(r) + 1;
            if (row.ItemNeeded.isEmpty())
                add(Severity::WillMisbehave, {Area::Exchanges, n, 1},
                    QStringLiteral("%1 asks for nothing, so it gives %2 on every talk")
                        .arg(quoted(row.Npc), quoted(row.ItemReward)));
            else {
                addNumber({Area::Exchanges, n, 2}, QStringLiteral("quantity"), row.ItemNeededCount, Context::Condition,
                          Range::None, false);
                addNotPositive({Area::Exchanges, n, 2}, row.ItemNeededCount,
                               QStringLiteral("the NPC gives its reward without taking anything"));
            }
            addNumber({Area::Exchanges, n, 4}, QStringLiteral("quantity"), row.ItemRewardCount, Context::CallLast,
                      Range::Int64, false);
            addNotPositive({Area::Exchanges, n, 4}, row.ItemRewardCount, QStringLiteral("the NPC gives nothing"));
        }
    }

    const TQuestDefinition& q;
    const QChar m_separator;
    const QuestNames& m_names;
    QList<QuestFinding> m_findings;
    QSet<quint64> m_refused; // places the compile refuses; nothing else is said about them
    ByName<char> m_definedKeys{false};
    std::vector<Occurrence> m_occurrences;
    std::vector<qsizetype> m_dropItem, m_dropMonster, m_rewardItem, m_rewardQuestItem, m_exchangeNpc, m_exchangeNeeded,
        m_exchangeReward;
    std::vector<std::optional<int64_t>> m_chances;
    std::vector<Binding> m_bindings;
    ByName<int> m_idBinding{-1};     // folded id -> its binding
    ByName<int> m_final{-1};         // name -> the binding it holds after loading
    ByName<int> m_overwrittenBy{-1}; // binding -> the later one that replaced its value
    ByName<char> m_scriptName{false};
    ByName<char> m_moduleRef{false}; // the script's own names also used on module-level lines
    ByName<char> m_broughtIn{false}; // quest items a player can come by: dropped or given by an exchange
};

} // namespace

QList<QuestFinding> QuestRefusals(const TQuestDefinition& q, const QuestNames& names)
{
    QList<QuestFinding> found;
    const auto need = [&found](const Place& place, const char* what, QStringView text) {
        if (IsWholeNumberText(text))
            return;
        QString why = label(place) + QStringLiteral(": ");
        if (*what)
            why += QLatin1String(what) + QLatin1Char(' ');
        why += QLatin1Char('\'') + text.toString() + QStringLiteral("' is not a whole number");
        found.append({Severity::WillNotLoad, place.area, place.row, place.column, why, true});
    };
    need({Area::MinLevel, 0, -1}, "", q.MinLevel);
    if (q.GiveXp) {
        need({Area::Xp, 0, -1}, "", q.Xp);
        need({Area::Sp, 0, -1}, "", q.Sp);
    }
    for (qsizetype r = 0; r < q.Drops.size(); ++r) {
        const int n = int(r) + 1;
        need({Area::Drops, n, 0}, "monster id", names.dropMonster(r).id);
        need({Area::Drops, n, 1}, "quest item id", names.dropItem(r).id);
    }
    for (qsizetype r = 0; r < q.Rewards.size(); ++r) {
        const TRewardRow& row = q.Rewards[r];
        const int n = int(r) + 1;
        need({Area::Rewards, n, 0}, "quest item id", names.rewardQuestItem(r).id);
        need({Area::Rewards, n, 1}, "quest item quantity", row.QuestItemCount);
        need({Area::Rewards, n, 2}, "reward item id", names.rewardItem(r).id);
        need({Area::Rewards, n, 3}, "reward quantity", row.RewardItemCount);
    }
    for (qsizetype i = 0; i < q.StarterNpcs.size(); ++i)
        need({Area::Starters, int(i) + 1, 0}, "", names.starter(i).id);
    for (qsizetype r = 0; r < q.Exchanges.size(); ++r) {
        const TExchangeRow& row = q.Exchanges[r];
        const int n = int(r) + 1;
        need({Area::Exchanges, n, 0}, "NPC id", names.exchangeNpc(r).id);
        if (!row.ItemNeeded.isEmpty()) {
            need({Area::Exchanges, n, 1}, "needed item id", names.exchangeNeeded(r).id);
            need({Area::Exchanges, n, 2}, "needed quantity", row.ItemNeededCount);
        }
        need({Area::Exchanges, n, 3}, "reward item id", names.exchangeReward(r).id);
        need({Area::Exchanges, n, 4}, "reward quantity", row.ItemRewardCount);
    }
    return found;
}

QList<QuestFinding> QuestRefusals(const TQuestDefinition& quest)
{
    return QuestRefusals(quest, QuestNames(quest));
}

QList<QuestFinding> QuestCheck(const TQuestDefinition& quest, QChar decimalSeparator, const QuestNames& names)
{
    return Checker(quest, decimalSeparator, names).run();
}

QList<QuestFinding> QuestCheck(const TQuestDefinition& quest, QChar decimalSeparator)
{
    return QuestCheck(quest, decimalSeparator, QuestNames(quest));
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

QString WillNotLoadQuestion(const QList<QuestFinding>& findings)
{
    constexpr int kListed = 20; // a box taller than the screen could not be answered
    QStringList lines;
    qsizetype more = 0;
    for (const QuestFinding& finding : findings) {
        if (finding.refused)
            return {};
        if (finding.severity != QuestFinding::Severity::WillNotLoad)
            continue;
        if (lines.size() < kListed)
            lines.append(finding.text);
        else
            ++more;
    }
    if (lines.isEmpty())
        return {};
    if (more > 0)
        lines.append(QStringLiteral("... and %1 more").arg(more));
    return QStringLiteral("The game server will not load this quest:\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nWrite it anyway?");
}
