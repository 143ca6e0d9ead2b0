#include "quest/check/questcheck.h"

#include "base/errors.h"
#include "quest/check/scriptcost.h"
#include "quest/labels.h"
#include "quest/numbers.h"
#include "quest/package/questpackage.h"
#include "quest/script/scriptplan.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using Severity = QuestFinding::Severity;
using Area = QuestFinding::Area;

struct Problem {
    Severity severity;
    QString why;
};

// The quest ID keeps the forms StrToInt reads ($1F, 0x1F, blanks before it); the script writes
// it as typed into a module-level line, where Python reads some of them otherwise or not at all.
std::optional<Problem> questIdProblem(const QString& text)
{
    const std::optional<WholeNumber> number = readWholeNumber(text);
    if (!number)
        return std::nullopt;
    const QString t = text.trimmed();
    const QStringView digits = number->digits;
    if (number->prefix.isEmpty()) {
        if (digits.size() > 1 && digits.front() == QLatin1Char('0')) {
            if (digits.contains(QLatin1Char('8')) || digits.contains(QLatin1Char('9')))
                return Problem{Severity::WillNotLoad,
                               t + QStringLiteral(" has a leading zero: Python reads it as an octal number, and "
                                                  "8 and 9 are no octal digits")};
            bool ok = false;
            const qulonglong octal = digits.toULongLong(&ok, 8);
            if (!ok || octal != 0)
                return Problem{Severity::WillMisbehave,
                               t + QStringLiteral(" has a leading zero: Python reads it as the octal number %1")
                                       .arg(ok ? QString::number(octal) : QStringLiteral("it is"))};
        }
        return std::nullopt;
    }
    if (number->prefix == QLatin1String("$"))
        return Problem{Severity::WillNotLoad, t + QStringLiteral(" has the hex prefix $, which Python does not know")};
    if (number->prefix.size() == 1)
        return Problem{Severity::WillNotLoad, t + QStringLiteral(" has the hex prefix x: Python reads it as a name")};
    return std::nullopt; // 0x1F: Python reads the same number
}

// "Name ( ID )" with a name and an id, as a lookup writes it.
bool isLookupEntry(const QuestNames::Entry& e)
{
    const QStringView entry(*e.text);
    const qsizetype at = e.nameLength, n = entry.size();
    return at > 0 && n - at - 5 > 0 && entry[n - 2] == u' ' && entry[n - 1] == u')' &&
           e.id == entry.sliced(at + 3, n - at - 5);
}

using Place = QuestPlace;

class Checker {
public:
    using Binding = ScriptPlan::Binding;
    using Entry = ScriptPlan::Entry;
    using Role = ScriptPlan::Role;

    Checker(const ScriptPlan& plan, const QuestCheckContext& context)
        : q(plan.quest()), m_plan(plan), m_context(context)
    {
    }

    QList<QuestFinding> run()
    {
        m_findings = questRefusals(q, m_plan.names());
        for (const QuestFinding& f : std::as_const(m_findings))
            m_refused.insert(placeKey({f.area, f.row, f.column}));
        checkFields();
        resolveBindings();
        for (int i = 0; i < m_plan.names().entries().size(); ++i) {
            checkVariable(i);
            checkId(i);
        }
        checkDropChances();
        checkDropRates();
        checkRows();
        checkSize();
        checkStartPage();
        checkGameIds();
        checkQuestFolder();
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
        return quint64(p.area) << 48 | quint64(quint32(p.row)) << 16 | quint64(quint16(p.column));
    }
    void add(Severity severity, const Place& place, const QString& text)
    {
        m_findings.append(
            {severity, place.area, place.row, place.column, placeLabel(place) + QStringLiteral(": ") + text});
    }
    void addRefusal(const Place& place, const QString& text)
    {
        add(Severity::WillNotLoad, place, text);
        m_findings.back().refused = true;
    }
    bool refused(const Place& place) const { return !m_refused.isEmpty() && m_refused.contains(placeKey(place)); }
    const Entry& entry(int i) const { return m_plan.entry(i); }
    static QString idText(const Entry& e) { return e.id.toString(); }

    void checkFields()
    {
        const Place name{Area::Name, 0, -1};
        if (const std::optional<QuestFinding> refusal = questNameRefusal(q)) {
            m_findings.append(*refusal);
        } else {
            if (q.Name.contains(QLatin1Char(' ')))
                add(Severity::WillMisbehave, name,
                    q.Name + QStringLiteral(" holds a blank: the start page's link \"bypass -h Quest ") + q.Name +
                        QStringLiteral(" agree\" names the quest ") +
                        q.Name.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
            checkPackageName();
        }

        if (const std::optional<QuestFinding> refusal = questIdRefusal(q))
            m_findings.append(*refusal);
        else if (const auto problem = questIdProblem(q.Id))
            add(problem->severity, {Area::Id, 0, -1}, problem->why);
    }

    // The game server imports the quest's folder as a Python package by its name.
    void checkPackageName()
    {
        const QString folder = questFolderName(q.Name);
        const bool ascii = std::all_of(folder.begin(), folder.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (folder.contains(QLatin1Char('.')))
            add(Severity::WillNotLoad, {Area::Name, 0, -1},
                QStringLiteral("%1 gives the quest folder %2, which the game server cannot import: to Python a \".\" "
                               "separates packages")
                    .arg(q.Name, folder));
        else if (!ascii)
            add(Severity::WillNotLoad, {Area::Name, 0, -1},
                QStringLiteral("%1 gives the quest folder %2, which the game server cannot import: Jython 2.7 imports "
                               "only package names in ASCII")
                    .arg(q.Name, folder));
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
            const Binding& b = bindings[i];
            if (!live(b))
                continue;
            if (b.entry >= 0) {
                m_idBinding.insert(entry(b.entry).key, i);
            } else {
                const Place rate{Area::Drops, b.dropRow + 1, 2};
                const ScriptPlan::Rate& r = m_plan.rate(b.dropRow);
                if (!r.chance)
                    addRefusal(rate,
                               QStringLiteral("drop rate: ") + r.error + QStringLiteral(" (the compile stops here)"));
                else if (*r.chance < std::numeric_limits<qint32>::min() ||
                         *r.chance > std::numeric_limits<qint32>::max())
                    add(Severity::WillNotLoad, rate,
                        QStringLiteral("drop rate %1 gives the drop number %2, beyond the Java int range")
                            .arg(q.Drops[b.dropRow].DropRate, QString::number(*r.chance)));
            }
            const int before = m_final.assign(b.name, i);
            if (before >= 0 && !sameValue(bindings[before], b))
                m_overwrittenBy.insert(before, i);
        }
        // Only the script's own names matter on module-level lines: one of them used as a
        // variable there stops the load.
        for (int i = 0; i < m_plan.names().entries().size(); ++i) {
            if (m_plan.uses(i).moduleRef && ScriptPlan::isScriptName(entry(i).variable))
                m_moduleRefNames.insert(entry(i).variable);
            if (entry(i).role == Role::DropItem || entry(i).role == Role::ExchangeReward)
                m_broughtIn.insert(entry(i).key);
        }
    }

    int finalBinding(const QString& name) const { return m_final.of(name); }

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
        if (a.entry >= 0 && b.entry >= 0)
            return entry(a.entry).id == entry(b.entry).id;
        return valueOf(a) == valueOf(b);
    }

    QString describe(const Binding& b) const
    {
        return b.entry < 0
                   ? QStringLiteral("the drop chance %1 (%2)").arg(quotedValue(valueOf(b)), placeLabel(placeOf(b)))
                   : QStringLiteral("the id %1 (%2)").arg(quotedValue(valueOf(b)), placeLabel(placeOf(b)));
    }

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
        if (ScriptPlan::isScriptName(v)) {
            add(m_moduleRefNames.contains(v) ? Severity::WillNotLoad : Severity::WillMisbehave, place,
                QStringLiteral("variable name %1 collides with the script's own %1").arg(v));
            return;
        }
        const QList<Binding>& bindings = m_plan.bindings();
        if (uses.bound) {
            const int lost = m_overwrittenBy.value(m_idBinding.value(e.key, -1), -1);
            if (lost >= 0) {
                const Binding& winner = bindings[finalBinding(v)];
                add(Severity::WillMisbehave, place,
                    QStringLiteral("variable name %1 is bound to %2 here, but later to %3, which wins: %2 is never "
                                   "used")
                        .arg(v, quotedValue(idText(e)), describe(winner)));
                return;
            }
        }
        if (!uses.moduleRef && !uses.functionRef)
            return;
        const int final = finalBinding(v);
        if (final < 0) {
            if (e.role == Role::RewardQuestItem && !m_broughtIn.contains(e.key))
                return; // said by the row
            const int first = m_idBinding.value(e.key, -1);
            const QString why =
                first < 0 ? QStringLiteral("variable name %1 is never bound").arg(v)
                          : QStringLiteral("variable name %1 is never bound: its id %2 is bound as %3 (%4)")
                                .arg(v, idText(e), bindings[first].name, placeLabel(placeOf(bindings[first])));
            add(uses.moduleRef ? Severity::WillNotLoad : Severity::WillMisbehave, place, why);
            return;
        }
        const Binding& b = bindings[final];
        if (b.entry < 0 || entry(b.entry).key != e.key)
            add(Severity::WillMisbehave, place,
                QStringLiteral("variable name %1 stands for %2, not for the id %3")
                    .arg(v, describe(b), quotedValue(idText(e))));
    }

    void checkId(int i)
    {
        const Entry& e = entry(i);
        const ScriptPlan::Uses& uses = m_plan.uses(i);
        const Place place = e.place();
        if (refused(place))
            return;
        if (!isLookupEntry(e))
            add(Severity::WillMisbehave, place,
                QStringLiteral("%1 is not a lookup entry of the form Name ( ID )").arg(quotedValue(*e.text)));
        if (uses.idInFunctionName &&
            !std::all_of(e.id.begin(), e.id.end(), [](QChar c) { return isWordChar(c.unicode()); }))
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
                add(Severity::WillNotLoad, place, QStringLiteral("drop chance variable %1 is never bound").arg(name));
            } else if (m_plan.bindings()[final].entry >= 0) {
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
            if (earlier != r && chance != m_plan.rate(earlier).chance) {
                add(Severity::WillMisbehave, place,
                    QStringLiteral("drop rate %1 never takes effect: %2 keeps the rate of Drop row %3 (%4)")
                        .arg(quotedValue(row.DropRate), quotedValue(row.QuestItem))
                        .arg(earlier + 1)
                        .arg(quotedValue(q.Drops[earlier].DropRate)));
                continue;
            }
            if (chance && (*chance < 0 || *chance > 1000000))
                add(Severity::WillMisbehave, place,
                    QStringLiteral("drop rate %1 is outside 0 to 100 %").arg(row.DropRate));
        }
    }

    void addNotPositive(const Place& place, QStringView count, const QString& why)
    {
        if (refused(place))
            return;
        const std::optional<WholeNumber> number = readWholeNumber(count);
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
            if (!m_broughtIn.contains(m_plan.names().rewardQuestItem(r).key))
                add(Severity::WillMisbehave, {Area::Rewards, n, 0},
                    QStringLiteral("quest item %1 is neither dropped nor given by an exchange: the quest cannot "
                                   "complete")
                        .arg(quotedValue(row.QuestItem)));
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
                        .arg(quotedValue(row.Npc), quotedValue(row.ItemReward)));
            else {
                addNotPositive({Area::Exchanges, n, 2}, row.ItemNeededCount,
                               QStringLiteral("the NPC gives its reward without taking anything"));
            }
            addNotPositive({Area::Exchanges, n, 4}, row.ItemRewardCount, QStringLiteral("the NPC gives nothing"));
        }
    }

    // Jython refuses a script whose top level or any function compiles to more code than a Java
    // method holds.
    void checkSize()
    {
        for (const ScriptPart& part : scriptParts(m_plan)) {
            if (part.bytes <= MethodLimit)
                continue;
            add(Severity::WillNotLoad, {part.table, 0, -1},
                QStringLiteral("the script is too large for Jython to load (\"Module or method too large\"): %1 comes "
                               "to about %2 bytes of code, over the %3 of one Java method")
                    .arg(part.what)
                    .arg(part.bytes)
                    .arg(MethodLimit));
        }
    }

    // The start page's agree link is Orvane's; another link to the same event in the operator's
    // words would let a player start the quest twice.
    void checkStartPage()
    {
        const QRegularExpression agree(
            QStringLiteral("bypass\\s+-h\\s+Quest\\s+%1\\s+agree(?![\\w])").arg(QRegularExpression::escape(q.Name)),
            QRegularExpression::CaseInsensitiveOption);
        for (int i = 0; i < int(std::size(kQuestTexts)); ++i) {
            const QuestText& text = kQuestTexts[i];
            if (text.text != &TQuestTexts::StartPage && text.text != &TQuestTexts::AgreeLabel)
                continue;
            if (q.Name.isEmpty() || !agree.match(q.Texts.*text.text).hasMatch())
                continue;
            add(Severity::WillMisbehave, {Area::Texts, i + 1, -1},
                QStringLiteral("holds a link to the agree event of quest %1 beside the one Orvane writes: players "
                               "could start the quest twice")
                    .arg(q.Name));
        }
        // The agree link follows the start page's words: words that end inside a tag, a quoted
        // value or a comment take the link into it, and players get no link to start with.
        if (const char* open = openHtmlAtEnd(q.Texts.StartPage))
            add(Severity::WillMisbehave, {Area::Texts, 1, -1},
                QStringLiteral("ends inside %1, which takes in the agree link after it: players could not start the "
                               "quest")
                    .arg(QLatin1String(open)));
    }

    // What HTML text leaves open at its end, the way a browser reads it: "a comment", "a tag",
    // "a quoted value"; nullptr when nothing.
    static const char* openHtmlAtEnd(QStringView html)
    {
        enum class State { Text, Tag, Quoted, Comment } state = State::Text;
        QChar quote;
        for (qsizetype i = 0; i < html.size(); ++i) {
            const QChar c = html[i];
            switch (state) {
            case State::Text:
                if (html.sliced(i).startsWith(u"<!--")) {
                    state = State::Comment;
                    i += 3;
                } else if (c == u'<' && i + 1 < html.size() &&
                           (html[i + 1].isLetter() || html[i + 1] == u'/' || html[i + 1] == u'!')) {
                    state = State::Tag;
                }
                break;
            case State::Tag:
                if (c == u'"' || c == u'\'') {
                    quote = c;
                    state = State::Quoted;
                } else if (c == u'>') {
                    state = State::Text;
                }
                break;
            case State::Quoted:
                if (c == quote)
                    state = State::Tag;
                break;
            case State::Comment:
                if (html.sliced(i).startsWith(u"-->")) {
                    state = State::Text;
                    i += 2;
                }
                break;
            }
        }
        switch (state) {
        case State::Text:
            return nullptr;
        case State::Tag:
            return "a tag";
        case State::Quoted:
            return "a quoted value";
        case State::Comment:
            break;
        }
        return "a comment";
    }

    // An id the game database does not hold loads fine and then never meets anything in the game.
    void checkGameIds()
    {
        if (!m_context.gameIds)
            return;
        for (const Entry& e : m_plan.names().entries()) {
            const Place place = e.place();
            if (refused(place))
                continue;
            const QString id = idText(e);
            if (!m_context.gameIds->holds(e.role, id))
                add(Severity::WillMisbehave, place,
                    QStringLiteral("%1 %2 is not in the game database").arg(QLatin1String(roleWhat(e.role)), id));
        }
    }

    // The game server loads one quest of an ID; another package in the quest folder with this
    // quest's ID is silently dropped, or drops this one. The quest's own folder is replaced.
    void checkQuestFolder()
    {
        const QString own = questFolderName(q.Name);
        // Jython runs a compiled class beside the script in its place while it looks newer.
        for (const FolderQuest& other : m_context.folderQuests) {
            if (other.folder == own && other.compiledClass)
                m_findings.append(
                    {Severity::WillMisbehave, Area::Name, 0, -1,
                     QStringLiteral("the server may run the compiled __init__$py.class instead of this script")});
        }
        // IDs meet as the script's Python reads them: 0x28A and 650L are 650, 0650 is 424, and an
        // ID it cannot read (x28A, $28A) is no quest's.
        if (refused({Area::Id, 0, -1}) || !serverQuestId(q.Id))
            return;
        QStringList others;
        for (const FolderQuest& other : m_context.folderQuests) {
            if (other.folder != own && sameQuestId(other.id, q.Id))
                others.append(other.folder);
        }
        // By folder, whatever order the quest folder lists them in.
        others.sort();
        for (const QString& folder : std::as_const(others)) {
            // "Quest ID 650 is also used …": the ID reads as part of the sentence, not as a value.
            const Place place{Area::Id, 0, -1};
            QuestFinding f{Severity::WillMisbehave, place.area, place.row, place.column,
                           placeLabel(place) + QStringLiteral(" %1 is also used by the quest in %2; the game server "
                                                              "loads only one of them")
                                                   .arg(q.Id.trimmed(), folder)};
            f.otherQuest = true;
            m_findings.append(f);
        }
    }

    const TQuestDefinition& q;
    const ScriptPlan& m_plan;
    const QuestCheckContext& m_context;
    QList<QuestFinding> m_findings;
    QSet<quint64> m_refused;         // places the compile refuses; nothing else is said about them
    QHash<QString, int> m_idBinding; // folded id -> the binding of its first entry
    LastAssignments m_final;         // name -> the binding it holds after loading
    QHash<int, int> m_overwrittenBy; // binding -> the later one that replaced its value
    QSet<QString> m_moduleRefNames;  // the script's own names also used on module-level lines
    QSet<QString> m_broughtIn;       // quest items a player can come by: dropped or given by an exchange
};

} // namespace

QList<QuestFinding> questCheck(const TQuestDefinition& quest, QChar decimalSeparator)
{
    return questCheck(quest, decimalSeparator, {});
}

QList<QuestFinding> questCheck(const TQuestDefinition& quest, QChar decimalSeparator, const QuestCheckContext& context)
{
    return questCheck(ScriptPlan(quest, decimalSeparator), context);
}

QList<QuestFinding> questCheck(const ScriptPlan& plan, const QuestCheckContext& context)
{
    return Checker(plan, context).run();
}

QStringList gameIdsNotChecked(const TQuestDefinition& quest, const QuestCheckContext& context)
{
    QStringList lines;
    if (!context.gameIds)
        return lines;
    const QuestNames names(quest);
    for (const QuestNames::Entry& e : names.entries()) {
        if (!e.text)
            continue;
        const QString why = context.gameIds->whyNotChecked(e.role);
        if (why.isEmpty())
            continue;
        const QString line = QStringLiteral("%1 were not checked against the game database: %2")
                                 .arg(QLatin1String(roleGroup(e.role)), why);
        if (!lines.contains(line))
            lines.append(line);
    }
    return lines;
}

QString questFindingLine(const QuestFinding& finding)
{
    return (finding.severity == QuestFinding::Severity::WillNotLoad ? QStringLiteral("will not load: ")
                                                                    : QStringLiteral("will misbehave: ")) +
           finding.text;
}

bool hasWillNotLoad(const QList<QuestFinding>& findings)
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const QuestFinding& f) { return f.severity == QuestFinding::Severity::WillNotLoad; });
}

QString compileQuestion(const QList<QuestFinding>& findings)
{
    constexpr int kListed = 20; // a box taller than the screen could not be answered
    QStringList notLoading, sharingId;
    qsizetype more = 0;
    for (const QuestFinding& finding : findings) {
        if (finding.refused)
            return {};
        QStringList* list = finding.severity == QuestFinding::Severity::WillNotLoad ? &notLoading
                            : finding.otherQuest                                    ? &sharingId
                                                                                    : nullptr;
        if (!list)
            continue;
        if (notLoading.size() + sharingId.size() < kListed)
            list->append(finding.text);
        else
            ++more;
    }
    if (notLoading.isEmpty() && sharingId.isEmpty())
        return {};
    QStringList parts;
    if (!notLoading.isEmpty())
        parts.append(QStringLiteral("The game server will not load this quest:\n") +
                     notLoading.join(QLatin1Char('\n')));
    if (!sharingId.isEmpty())
        parts.append(QStringLiteral("Another quest in the quest folder has this quest's ID:\n") +
                     sharingId.join(QLatin1Char('\n')));
    if (more > 0)
        parts.last() += QStringLiteral("\n... and %1 more").arg(more);
    return parts.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nWrite it anyway?");
}
