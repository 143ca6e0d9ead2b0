/*
 * Finds what would make the compile refuse a quest, keep its script from loading or make it
 * misbehave, and words it as findings tied to a place. QuestRefusals tests the texts that must be
 * whole numbers. QuestCheck hands the quest to a Checker, which takes those refusals first, then
 * works out from a ScriptPlan which value the script's variables end up with, and judges names,
 * ids, numbers, rates and rows against that. Places QuestRefusals found are remembered, so the
 * later checks add nothing there. The functions at the end turn findings into a line, a yes or no,
 * and a question for the user.
 */
#include "questcheck.h"

#include "errors.h"
#include "numbers.h"
#include "scriptplan.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using Severity = QuestFinding::Severity;
using Area = QuestFinding::Area;

// Where a number text lands in the script decides what a wrong one does.
enum class Context {
    Module,    // a module-level line: a wrong text stops the load
    Condition, // "if ... >= N :" in a handler
    CallFirst, // the first argument of a call in a handler: "(N,"
    CallLast,  // the last argument of a call in a handler: ",N)"
};
// None is for numbers the script only compares; the other two are the Java types a value has to
// fit when it is handed to the engine.
enum class Range { None, Int32, Int64 };

// The text in why starts with the number itself, so a caller can put a word such as "id" or
// "quantity" before it.
struct Problem {
    Severity severity;
    QString why;
};

// Adds no quote marks: it only keeps an empty text from leaving a hole in a message.
QString quoted(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("(empty)") : s;
}

// Only texts that IsWholeNumberText accepts come here: the compile refuses every other.
std::optional<Problem> numberProblem(QStringView text, Context context, Range range, bool rangeStopsLoad)
{
    const std::optional<WholeNumber> number = ReadWholeNumber(text);
    if (!number)
        return std::nullopt;
    // A bad name on a module-level line fails while the script loads; in a handler it fails only
    // when that handler runs.
    const Severity runtime = context == Context::Module ? Severity::WillNotLoad : Severity::WillMisbehave;
    const QString t = text.trimmed().toString();
    const QStringView digits = number->digits;
    if (number->prefix.isEmpty()) {
        // A lone 0 is left out by the length test. A leading zero is settled entirely in this
        // branch, so such a number never reaches the range test below.
        if (digits.size() > 1 && digits.front() == QLatin1Char('0')) {
            // Python parses the whole script before running it, so 09 stops the load even inside a
            // handler; the context does not matter here.
            if (digits.contains(QLatin1Char('8')) || digits.contains(QLatin1Char('9')))
                return Problem{Severity::WillNotLoad,
                               t + QStringLiteral(" has a leading zero: Python reads it as an octal number, and "
                                                  "8 and 9 are no octal digits")};
            bool ok = false;
            // 010 gives 8, another number than the one typed, and is reported; 000 gives 0 and is
            // let through. When the octal value does not fit 64 bits ok is false, and the message
            // goes without the number.
            const qulonglong octal = digits.toULongLong(&ok, 8);
            if (!ok || octal != 0)
                return Problem{Severity::WillMisbehave,
                               t + QStringLiteral(" has a leading zero: Python reads it as the octal number %1")
                                       .arg(ok ? QString::number(octal) : QStringLiteral("it is"))};
            return std::nullopt;
        }
        // Nine digits fit any range.
        if (range != Range::None && digits.size() > 9) {
            bool ok = false;
            // Converts t and not digits, because t still has its sign: -2147483648 is inside the
            // int range while 2147483648 is not.
            const qlonglong value = t.toLongLong(&ok);
            const qlonglong low =
                range == Range::Int32 ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint64>::min();
            const qlonglong high =
                range == Range::Int32 ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint64>::max();
            // A failed conversion means the number exceeds 64 bits, so it is outside both ranges.
            // The caller says whether that stops the load, since this depends on where the value
            // is used.
            if (!ok || value < low || value > high)
                return Problem{rangeStopsLoad ? Severity::WillNotLoad : Severity::WillMisbehave,
                               t + (range == Range::Int32 ? QStringLiteral(" is beyond the Java int range")
                                                          : QStringLiteral(" is beyond the Java long range"))};
        }
        return std::nullopt;
    }
    if (number->prefix == QLatin1String("$"))
        return Problem{Severity::WillNotLoad, t + QStringLiteral(" has the hex prefix $, which Python does not know")};
    // x1F is a valid Python name, so the script still parses; the error comes when the line runs,
    // hence the severity by context.
    if (number->prefix.size() == 1)
        return Problem{runtime, t + QStringLiteral(" has the hex prefix x: Python reads it as a name")};
    return std::nullopt; // 0x1F: Python reads the same number
}

// "Name ( ID )" with a name and an id, as a lookup writes it.
bool isLookupEntry(const QuestNames::Entry& e)
{
    const QStringView entry(*e.text);
    // The 5 counts the three characters " ( " after the name and the two of " )" at the end. For
    // "Toad_Skin ( 9001 )" at is 9 and n is 18, which leaves 4 characters from position 12: 9001.
    // The length test has to come first, as it also keeps the indexes n - 2 and n - 1 inside the
    // text.
    const qsizetype at = e.nameLength, n = entry.size();
    return at > 0 && n - at - 5 > 0 && entry[n - 2] == u' ' && entry[n - 1] == u')' &&
           e.id == entry.sliced(at + 3, n - at - 5);
}

using Place = QuestPlace;

// Gives the words a message starts with. Row 0 in a table's area means the table as a whole; rows
// count from 1.
QString label(const Place& p)
{
    if (p.row == 0 && p.area >= Area::Drops) {
        // Indexed by the distance from Area::Drops, so these names must stay in the order of the
        // enum, with the four table areas last.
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
    default:
        // Reached for the single fields only. The result is dereferenced unchecked, so an area
        // that is no table needs an entry that questTextField finds.
        return QLatin1String(questTextField(p.area)->label);
    }
}

// Names the script binds at module level after the variable part (or imports before it), so a
// variable of the same name ends up meaning the script's object, not the id.
bool isScriptName(const QString& name)
{
    static const QSet<QString> names{"QUEST",  "CREATED",  "STARTED", "COMPLETED", "completed",
                                     "check",  "st_check", "Quest",   "State",     "QuestState",
                                     "JQuest", "sys",      "True",    "False",     "None"};
    return names.contains(name);
}

// Serves one run: the sets and hashes below are filled along the way and never cleared. It keeps a
// reference to the quest, which must outlive it.
class Checker {
public:
    using Binding = ScriptPlan::Binding;
    using Entry = ScriptPlan::Entry;
    using Role = ScriptPlan::Role;

    Checker(const TQuestDefinition& quest, QChar separator) : q(quest), m_plan(quest, separator) {}

    QList<QuestFinding> run()
    {
        // Must come first: addNumber, checkVariable, checkId and others ask m_refused before they
        // speak, and it is filled from these findings alone.
        m_findings = QuestRefusals(q, m_plan.names());
        for (const QuestFinding& f : std::as_const(m_findings))
            m_refused.insert(placeKey({f.area, f.row, f.column}));
        checkFields();
        // The variable, drop chance and row checks read what this fills (m_final, m_overwrittenBy,
        // m_broughtIn), so it has to run before them.
        resolveBindings();
        for (int i = 0; i < m_plan.names().entries().size(); ++i) {
            checkVariable(i);
            checkId(i);
        }
        checkDropChances();
        checkDropRates();
        checkRows();
        // Stable, so that findings of one place keep the order in which the checks made them. A
        // finding for a whole table has row 0 and so comes before those of its rows.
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
    static quint64 placeKey(const Place& p)
    {
        // The area takes the bits from 48 up, the row the 32 below and the column the lowest 16.
        // Row 3, column 2 adds 3 * 65536 + 2 = 196610 to the area's part. Column -1, used for
        // single fields, becomes 65535; the casts to unsigned keep its sign bits out of the row
        // and area.
        return quint64(p.area) << 48 | quint64(quint32(p.row)) << 16 | quint64(quint16(p.column));
    }
    void add(Severity severity, const Place& place, const QString& text)
    {
        m_findings.append({severity, place.area, place.row, place.column, label(place) + QStringLiteral(": ") + text});
    }
    // For what the compile refuses beyond the whole-number texts: the quest's name, its id and the
    // drop rates. The flag makes WillNotLoadQuestion offer no "write it anyway". The place is not
    // entered in m_refused.
    void addRefusal(const Place& place, const QString& text)
    {
        add(Severity::WillNotLoad, place, text);
        m_findings.back().refused = true;
    }
    bool refused(const Place& place) const { return !m_refused.isEmpty() && m_refused.contains(placeKey(place)); }
    const Entry& entry(int i) const { return m_plan.entry(i); }
    static QString idText(const Entry& e) { return e.id.toString(); }

    // Reports at most one problem for a number text. An empty what leaves the number to follow the
    // label directly, as for fields whose label says enough.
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
            // The link's words are split at blanks: for "Toad Hunt" the message names the quest
            // Toad. Empty parts are skipped, so leading blanks do not hide the first word.
            if (q.Name.contains(QLatin1Char(' ')))
                add(Severity::WillMisbehave, name,
                    q.Name + QStringLiteral(" holds a blank: the start page's link \"bypass -h Quest ") + q.Name +
                        QStringLiteral(" agree\" names the quest ") +
                        q.Name.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
        }

        const Place id{Area::Id, 0, -1};
        bool idAccepted = false;
        try {
            // StrToInt throws on a text it cannot convert; the empty handler then leaves
            // idAccepted false, so that case and a number below 1 share one message.
            idAccepted = !q.Id.isEmpty() && StrToInt(q.Id) >= 1;
        } catch (const EConvertError&) {
        }
        if (!idAccepted)
            addRefusal(id,
                       quoted(q.Id) + QStringLiteral(" is not a whole number of 1 or more: the compile refuses it"));
        else
            addNumber(id, QString(), q.Id, Context::Module, Range::Int32, true);

        // The level is only compared in a condition, so no Java range is asked of it.
        addNumber({Area::MinLevel, 0, -1}, QString(), q.MinLevel, Context::Condition, Range::None, false);
        if (q.GiveXp) {
            // The engine takes the experience as a Java long and the skill points as an int.
            addNumber({Area::Xp, 0, -1}, QString(), q.Xp, Context::CallFirst, Range::Int64, false);
            addNumber({Area::Sp, 0, -1}, QString(), q.Sp, Context::CallLast, Range::Int32, false);
        }
    }

    // A refused id is never written; what its line would bind says nothing more.
    bool live(const Binding& b) const { return b.entry < 0 || !refused(entry(b.entry).place()); }

    // The value each name has once the script has loaded: the last assignment wins, and the
    // script's own names are assigned after the variable part. Also the drop chances that the
    // variable part writes, and whether they fit the engine's int.
    void resolveBindings()
    {
        const QList<Binding>& bindings = m_plan.bindings();
        for (int i = 0; i < bindings.size(); ++i) {
            // The index i serves as the binding's identity in the hashes below, so it must stay an
            // index into m_plan.bindings().
            const Binding& b = bindings[i];
            if (!live(b))
                continue;
            if (b.entry >= 0) {
                m_idBinding.insert(entry(b.entry).key, i);
            } else {
                // dropRow counts from 0, places count from 1; column 2 is the drop rate.
                const Place rate{Area::Drops, b.dropRow + 1, 2};
                const ScriptPlan::Rate& r = m_plan.rate(b.dropRow);
                // A rate without a chance is refused but its name is still entered in m_final
                // below. Otherwise checkDropChances would also call the variable never bound.
                if (!r.chance)
                    addRefusal(rate,
                               QStringLiteral("drop rate: ") + r.error + QStringLiteral(" (the compile stops here)"));
                else if (*r.chance < std::numeric_limits<qint32>::min() ||
                         *r.chance > std::numeric_limits<qint32>::max())
                    add(Severity::WillNotLoad, rate,
                        QStringLiteral("drop rate %1 gives the drop number %2, beyond the Java int range")
                            .arg(q.Drops[b.dropRow].DropRate, QString::number(*r.chance)));
            }
            const auto final = m_final.constFind(b.name);
            // A second assignment of the same value loses nothing and is not recorded. If one name
            // gets the ids 1, 2 and 3 in turn, the first binding points to the second and the
            // second to the third, while m_final ends at the third.
            if (final != m_final.constEnd() && !sameValue(bindings[*final], b))
                m_overwrittenBy.insert(*final, i);
            m_final.insert(b.name, i);
        }
        // Only the script's own names matter on module-level lines: one of them used as a
        // variable there stops the load.
        for (int i = 0; i < m_plan.names().entries().size(); ++i) {
            // Collected for all entries before checkVariable runs, because one module-level use
            // decides the severity for each entry with that name.
            if (m_plan.uses(i).moduleRef && isScriptName(entry(i).variable))
                m_moduleRefNames.insert(entry(i).variable);
            // Keyed by the folded id and not the variable, so a reward row finds its quest item
            // even when it is named differently there.
            if (entry(i).role == Role::DropItem || entry(i).role == Role::ExchangeReward)
                m_broughtIn.insert(entry(i).key);
        }
    }

    // Gives -1 for a name the variable part never assigns, which callers must test before using it
    // as an index.
    int finalBinding(const QString& name) const { return m_final.value(name, -1); }

    Place placeOf(const Binding& b) const
    {
        return b.entry >= 0 ? entry(b.entry).place() : Place{Area::Drops, b.dropRow + 1, 2};
    }
    // What the line assigns, as written; a chance is made a text only where it is compared.
    QString valueOf(const Binding& b) const
    {
        if (b.entry >= 0)
            return idText(entry(b.entry));
        const std::optional<int64_t>& chance = m_plan.rate(b.dropRow).chance;
        return chance ? QString::number(*chance) : QString();
    }
    bool sameValue(const Binding& a, const Binding& b) const
    {
        // Two ids are compared as they stand, without making texts. Other pairs go by their text,
        // so an id 57 and a chance of 57 count as the same value.
        if (a.entry >= 0 && b.entry >= 0)
            return entry(a.entry).id == entry(b.entry).id;
        return valueOf(a) == valueOf(b);
    }

    QString describe(const Binding& b) const
    {
        return b.entry < 0 ? QStringLiteral("the drop chance %1 (%2)").arg(quoted(valueOf(b)), label(placeOf(b)))
                           : QStringLiteral("the id %1 (%2)").arg(quoted(valueOf(b)), label(placeOf(b)));
    }

    // Reports at most one problem per entry, the most basic first: a clash with the script's own
    // names, then a value lost to a later assignment, then a name never bound, then one bound to
    // something else.
    void checkVariable(int i)
    {
        const Entry& e = entry(i);
        const ScriptPlan::Uses& uses = m_plan.uses(i);
        if (!uses.bound && !uses.moduleRef && !uses.functionRef)
            return; // a starter whose id is bound already
        const Place place = e.place();
        if (refused(place))
            return;
        const QString& v = e.variable;
        if (isScriptName(v)) {
            // The severity goes by the name, not by this entry's own uses: if another entry puts
            // the same name on a module-level line, the load stops for both.
            add(m_moduleRefNames.contains(v) ? Severity::WillNotLoad : Severity::WillMisbehave, place,
                QStringLiteral("variable name %1 collides with the script's own %1").arg(v));
            return;
        }
        const QList<Binding>& bindings = m_plan.bindings();
        if (uses.bound) {
            // Both lookups fall back to -1, so an id without a binding gives -1 here as well. Only
            // whether there is a later binding matters; the winner is taken from m_final.
            const int lost = m_overwrittenBy.value(m_idBinding.value(e.key, -1), -1);
            if (lost >= 0) {
                const Binding& winner = bindings[finalBinding(v)];
                add(Severity::WillMisbehave, place,
                    QStringLiteral("variable name %1 is bound to %2 here, but later to %3, which wins: %2 is never "
                                   "used")
                        .arg(v, quoted(idText(e)), describe(winner)));
                return;
            }
        }
        // A variable that is assigned but used nowhere can do no harm beyond what was tested
        // above.
        if (!uses.moduleRef && !uses.functionRef)
            return;
        const int final = finalBinding(v);
        if (final < 0) {
            // checkRows reports this quest item as neither dropped nor given, so a second message
            // about its variable would only repeat that.
            if (e.role == Role::RewardQuestItem && !m_broughtIn.contains(e.key))
                return; // said by the row
            // Looks for the same id under another name. With "Toad_Skin ( 9001 )" bound first and
            // "Skin ( 9001 )" used later, Skin has no assignment of its own, and the message
            // points to Toad_Skin.
            const int first = m_idBinding.value(e.key, -1);
            const QString why = first < 0
                                    ? QStringLiteral("variable name %1 is never bound").arg(v)
                                    : QStringLiteral("variable name %1 is never bound: its id %2 is bound as %3 (%4)")
                                          .arg(v, idText(e), bindings[first].name, label(placeOf(bindings[first])));
            // Python looks a name up when the line runs: at module level that is during the load,
            // in a function only once it is called.
            add(uses.moduleRef ? Severity::WillNotLoad : Severity::WillMisbehave, place, why);
            return;
        }
        const Binding& b = bindings[final];
        // The name has a value, but it is a drop chance or an entry with another id. Comparing
        // keys lets two entries of one id share a variable without a message.
        if (b.entry < 0 || entry(b.entry).key != e.key)
            add(Severity::WillMisbehave, place,
                QStringLiteral("variable name %1 stands for %2, not for the id %3")
                    .arg(v, describe(b), quoted(idText(e))));
    }

    void checkId(int i)
    {
        const Entry& e = entry(i);
        const ScriptPlan::Uses& uses = m_plan.uses(i);
        const Place place = e.place();
        if (refused(place))
            return;
        // Does not return: the id taken from such a text is still written to the script, so the
        // tests below apply to it too.
        if (!isLookupEntry(e))
            add(Severity::WillMisbehave, place,
                QStringLiteral("%1 is not a lookup entry of the form Name ( ID )").arg(quoted(*e.text)));
        if (uses.idAsNumber) {
            if (const auto problem = numberProblem(e.id, Context::Module, Range::Int32, uses.idRangeStopsLoad)) {
                add(problem->severity, place, QStringLiteral("id ") + problem->why);
                // One message about the id is enough; the function name test would mostly object
                // to the same characters.
                return;
            }
        }
        // The id becomes part of a Python identifier here, so one character that does not belong
        // in a name is a syntax error, and that stops the whole script.
        if (uses.idInFunctionName &&
            !std::all_of(e.id.begin(), e.id.end(), [](QChar c) { return IsWordChar(c.unicode()); }))
            add(Severity::WillNotLoad, place,
                QStringLiteral("id %1 cannot be part of the function name getCount_%1").arg(idText(e)));
    }

    // Each addQuestDrop line names its item's chance variable; it must hold that chance.
    void checkDropChances()
    {
        for (qsizetype r = 0; r < q.Drops.size(); ++r) {
            const QString name = m_plan.dropChanceName(r);
            const Place place{Area::Drops, int(r) + 1, 2};
            const int final = finalBinding(name);
            if (final < 0) {
                // The line naming the variable runs while the script loads, so a missing name
                // stops the load.
                add(Severity::WillNotLoad, place, QStringLiteral("drop chance variable %1 is never bound").arg(name));
            } else if (m_plan.bindings()[final].entry >= 0) {
                // An entry's variable has the same name and was assigned last, so the drop line
                // would get an id as its chance.
                add(Severity::WillMisbehave, place,
                    QStringLiteral("drop chance variable %1 stands for %2")
                        .arg(name, describe(m_plan.bindings()[final])));
            }
        }
    }

    // Only the first row of a quest item sets its rate; a chance outside 0 to 100 % is not one.
    void checkDropRates()
    {
        for (qsizetype r = 0; r < q.Drops.size(); ++r) {
            const TDropRow& row = q.Drops[r];
            const Place place{Area::Drops, int(r) + 1, 2};
            const std::optional<int64_t>& chance = m_plan.rate(r).chance;
            const int earlier = m_plan.rateRow(r);
            // rateRow gives the row whose rate counts for this quest item, which is r itself for
            // the item's first row. A repeated row with the same chance is not reported, since
            // ignoring it changes nothing.
            if (earlier != r && chance != m_plan.rate(earlier).chance) {
                add(Severity::WillMisbehave, place,
                    QStringLiteral("drop rate %1 never takes effect: %2 keeps the rate of Drop row %3 (%4)")
                        .arg(quoted(row.DropRate), quoted(row.QuestItem))
                        .arg(earlier + 1)
                        .arg(quoted(q.Drops[earlier].DropRate)));
                // The limits below are tested on the row whose rate counts, not on one that has no
                // effect.
                continue;
            }
            // Chances are in millionths, so 1000000 is 100 % and 35.5 % is 355000. A rate that
            // gave no chance is passed over.
            if (chance && (*chance < 0 || *chance > 1000000))
                add(Severity::WillMisbehave, place,
                    QStringLiteral("drop rate %1 is outside 0 to 100 %").arg(row.DropRate));
        }
    }

    // The reason is the caller's, because a quantity of 0 means something else in each column. A
    // text that is no whole number is left to the refusals.
    void addNotPositive(const Place& place, QStringView count, const QString& why)
    {
        if (refused(place))
            return;
        const std::optional<WholeNumber> number = ReadWholeNumber(count);
        if (number && number->notPositive())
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
            // Items come from the drops and the exchange rewards, collected in resolveBindings;
            // the condition on an item from neither can never be met.
            if (!m_broughtIn.contains(m_plan.names().rewardQuestItem(r).key))
                add(Severity::WillMisbehave, {Area::Rewards, n, 0},
                    QStringLiteral("quest item %1 is neither dropped nor given by an exchange: the quest cannot "
                                   "complete")
                        .arg(quoted(row.QuestItem)));
            // The quantity to collect is only compared, so it has no range; the one given is an
            // argument of a call and must fit a Java long.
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
            // An empty needed item makes the exchange unconditional, so its quantity is not looked
            // at. QuestRefusals skips the same two columns on the same test; the two must stay in
            // step.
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
            // Outside the else, since the reward is given whether or not the NPC asks for
            // something.
            addNumber({Area::Exchanges, n, 4}, QStringLiteral("quantity"), row.ItemRewardCount, Context::CallLast,
                      Range::Int64, false);
            addNotPositive({Area::Exchanges, n, 4}, row.ItemRewardCount, QStringLiteral("the NPC gives nothing"));
        }
    }

    const TQuestDefinition& q;
    // Initialised from the same quest as q and const, so the binding indexes kept in the hashes
    // stay valid for the whole run.
    const ScriptPlan m_plan;
    QList<QuestFinding> m_findings;
    QSet<quint64> m_refused;         // places the compile refuses; nothing else is said about them
    QHash<QString, int> m_idBinding; // folded id -> the binding of its first entry
    QHash<QString, int> m_final;     // name -> the binding it holds after loading
    QHash<int, int> m_overwrittenBy; // binding -> the later one that replaced its value
    QSet<QString> m_moduleRefNames;  // the script's own names also used on module-level lines
    QSet<QString> m_broughtIn;       // quest items a player can come by: dropped or given by an exchange
};

} // namespace

// Covers only the texts that must be whole numbers. The quest's name, its id and the drop rates
// are judged by Checker, so an empty result here does not yet mean that the compile accepts the
// quest. The names are passed in so that Checker can reuse those of its plan.
QList<QuestFinding> QuestRefusals(const TQuestDefinition& q, const QuestNames& names)
{
    QList<QuestFinding> found;
    const auto need = [&found](const Place& place, const char* what, QStringView text) {
        if (IsWholeNumberText(text))
            return;
        QString why = label(place) + QStringLiteral(": ");
        // An empty what is for places whose label already says which number is meant.
        if (*what)
            why += QLatin1String(what) + QLatin1Char(' ');
        why += QLatin1Char('\'') + text.toString() + QStringLiteral("' is not a whole number");
        // The last value marks the finding as refused, which Checker relies on when it takes these
        // places into m_refused.
        found.append({Severity::WillNotLoad, place.area, place.row, place.column, why, true});
    };
    need({Area::MinLevel, 0, -1}, "", q.MinLevel);
    // Experience and skill points count only when they are given; Checker::checkFields uses the
    // same condition.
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

// For callers without a QuestNames at hand; the findings hold texts of their own, so the temporary
// can go.
QList<QuestFinding> QuestRefusals(const TQuestDefinition& quest)
{
    return QuestRefusals(quest, QuestNames(quest));
}

// The Checker lives only for this statement, so its reference to quest cannot outlast the
// argument.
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

// Refused findings count as well, as they have this severity too; an empty list gives false.
bool HasWillNotLoad(const QList<QuestFinding>& findings)
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const QuestFinding& f) { return f.severity == QuestFinding::Severity::WillNotLoad; });
}

// Returns an empty text when there is nothing to ask: either no finding stops the load, or one is
// refused, and then the compile would not write the quest whatever the answer.
QString WillNotLoadQuestion(const QList<QuestFinding>& findings)
{
    constexpr int kListed = 20; // a box taller than the screen could not be answered
    QStringList lines;
    qsizetype more = 0;
    for (const QuestFinding& finding : findings) {
        // Tested before the severity and the limit, so that a refused finding ends the question
        // even behind twenty listed ones.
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
    // With 23 such findings the first 20 are listed and this line reads "... and 3 more".
    if (more > 0)
        lines.append(QStringLiteral("... and %1 more").arg(more));
    return QStringLiteral("The game server will not load this quest:\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nWrite it anyway?");
}
