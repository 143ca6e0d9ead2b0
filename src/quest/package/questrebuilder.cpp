#include "quest/package/questrebuilder.h"

#include "base/errors.h"
#include "quest/check/refusals.h"
#include "quest/labels.h"
#include "quest/numbers.h"
#include "quest/package/scriptparser.h"
#include "quest/script/scriptplan.h"

#include <QHash>
#include <QSet>
#include <QStringBuilder>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>

namespace {

using Role = QuestNames::Role;

QString text(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

// An id or a variable as the plan compares it, letter case aside. Ids are nearly all digits: a
// text with nothing to fold is kept as it is, without a copy.
QString folded(const QString& text)
{
    for (const QChar c : text) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c.unicode() >= 0x80)
            return text.toCaseFolded();
    }
    return text;
}

} // namespace

// The rebuilder's walk over the script's entries.
class QuestRebuilder::Walk {
public:
    Walk(const ParsedScript& p, QChar separator) : p(p), m_separator(separator) {}

    ReadQuest run()
    {
        ReadQuest read;
        read.decimalSeparator = m_separator;
        read.generator = text(p.version);
        TQuestDefinition& q = read.quest;
        q.Name = text(p.name);
        q.Id = text(p.id);
        q.MinLevel = text(p.level);
        q.Repeatable = p.repeatable;
        q.GiveXp = p.giveXp;
        q.Texts = p.texts;
        if (p.giveXp) {
            q.Xp = text(p.xp);
            q.Sp = text(p.sp);
        } else {
            note(QuestArea::Xp, 0,
                 QStringLiteral("XP and SP: Give XP is off, so the script does not keep them; %1 and %2 taken")
                     .arg(q.Xp, q.Sp));
        }
        q.Drops.resize(p.drops.size());
        q.Rewards.resize(p.rewards.size());
        for (qsizetype r = 0; r < p.rewards.size(); ++r) {
            q.Rewards[r].RewardItemCount = text(p.rewards[r].count);
            if (r < p.conditions.size())
                q.Rewards[r].QuestItemCount = text(p.conditions[r].count);
        }
        q.Exchanges.resize(p.exchanges.size());
        for (qsizetype r = 0; r < p.exchanges.size(); ++r) {
            const ParsedScript::Exchange& e = p.exchanges[r];
            TExchangeRow& row = q.Exchanges[r];
            row.ItemRewardCount = text(e.rewardCount);
            // The count a new exchange row starts with in the window.
            row.ItemNeededCount = e.hasNeeded ? text(e.neededCount) : QStringLiteral("1");
            if (!e.hasNeeded)
                note(
                    Role::ExchangeNpc, int(r),
                    rowLabel(Role::ExchangeNpc, int(r)) +
                        QStringLiteral(": asks for no item, so the script does not keep its needed quantity; 1 taken"));
        }
        q.StarterNpcs.resize(p.starters.size());

        planSteps();
        if (!search())
            walkGreedily();
        for (qsizetype i = 0; i < m_steps.size(); ++i)
            putEntry(read, m_steps[i], m_taken[i]);
        takeRates(q);
        std::stable_sort(m_notes.begin(), m_notes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& n : std::as_const(m_notes))
            read.notes.append(n.second);
        return read;
    }

    // The line of the first value the compile refuses, or -1.
    int refusalLine(const TQuestDefinition& q, const QuestNames& names) const
    {
        int first = INT_MAX;
        for (const QuestFinding& f : compileRefusals(q, names))
            first = qMin(first, lineOf(f));
        return first == INT_MAX ? -1 : first;
    }

private:
    // One entry of the quest, in the order the plan binds ids (QuestNames' order).
    struct Step {
        Role role;
        int row;
        QString variable; // empty for a starter: only a binding names it
        QString id;       // the id the script writes elsewhere; empty when only a binding holds it
        int line;         // where the script uses the entry
    };
    using Options = QVarLengthArray<QString, 4>;
    // What a step took, and what it changed in the walk, so that it can be taken back.
    struct Taken {
        bool entered = false;
        Options options; // ids still to try; a null text: the next binding's
        QString variable, id;
        int idLine = 0;
        int next = 0, nextTalk = 0; // the walk's positions before the step
        size_t definedHash = 0;     // and the hash of what it had bound
        QString definedKey, chanceKey, talkKey;
        QString rate; // for a monster: the rate its row's chance binding keeps
    };

    // ---- The steps

    void planSteps()
    {
        for (int r = 0; r < p.drops.size(); ++r) {
            const bool counted = r < p.counts.size();
            m_steps.append({Role::DropItem, r, text(p.drops[r].item), counted ? text(p.counts[r].id) : QString(),
                            counted ? p.counts[r].line : p.drops[r].line});
            m_steps.append({Role::DropMonster, r, text(p.drops[r].monster), QString(), p.drops[r].line});
        }
        for (int r = 0; r < p.rewards.size(); ++r) {
            m_steps.append({Role::RewardItem, r, text(p.rewards[r].item), QString(), p.rewards[r].giveLine});
            const bool checked = r < p.conditions.size();
            m_steps.append({Role::RewardQuestItem, r, text(p.rewards[r].questItem),
                            checked ? text(p.conditions[r].id) : QString(), p.checkLine});
        }
        for (int r = 0; r < p.exchanges.size(); ++r) {
            const ParsedScript::Exchange& e = p.exchanges[r];
            m_steps.append({Role::ExchangeNpc, r, text(e.npc), QString(), e.npcLine});
            if (e.hasNeeded)
                m_steps.append({Role::ExchangeNeeded, r, text(e.needed), QString(), e.neededLine});
            m_steps.append({Role::ExchangeReward, r, text(e.reward), QString(), e.rewardLine});
        }
        for (int i = 0; i < p.starters.size(); ++i)
            m_steps.append({Role::Starter, i, QString(), text(p.starters[i].id), p.starters[i].line});
        m_taken.resize(m_steps.size());

        for (int b = 0; b < p.bindings.size(); ++b) {
            m_bindingNames.append(text(p.bindings[b].name));
            m_bindingValues.append(text(p.bindings[b].value));
            m_bindingKeys.append(folded(m_bindingValues.back()));
            m_lastAssignments.assign(m_bindingNames.back(), b);
            if (!m_bindingOfKey.contains(m_bindingKeys.back()))
                m_bindingOfKey.insert(m_bindingKeys.back(), b);
        }
        // The talk registrations name the starters first, then each exchange NPC not named yet.
        QSet<QString> starters;
        for (const ParsedScript::Id& s : p.starters)
            starters.insert(folded(text(s.id)));
        m_startersTalking = starters;
        for (qsizetype i = starters.size(); i < p.talks.size(); ++i)
            m_talksAfterStarters.append(text(p.talks[i]));
        for (qsizetype k = 0; k < qMin<qsizetype>(p.talks.size(), 64); ++k)
            m_firstTalks.append(text(p.talks[k]));
    }

    static bool idKnown(Role role)
    {
        return role == Role::DropItem || role == Role::RewardQuestItem || role == Role::Starter;
    }

    // ---- The walk: every step explains the lines it writes, in order

    // Looks for ids that explain every binding and talk registration, taking a choice back where
    // a later step cannot go on. The choices are few: whether an entry named by its variable
    // binds the next id or takes one bound before, and for an exchange NPC whether that one is
    // registered to talk already. What the walk holds is how many bindings and talk registrations
    // it has explained and the ids and items bound so far (a binding may have bound a monster's
    // id or its row's chance), so a step reached again with the same of these fails again: those
    // are kept, by a hash of the set, and not walked twice. Gives up after a bounded number of
    // steps all the same.
    bool search()
    {
        resetWalk();
        QSet<std::pair<quint64, size_t>> failed;
        const auto state = [this](qsizetype step, qsizetype next, qsizetype nextTalk, size_t defined) {
            return std::pair(quint64(step) << 42 | quint64(next) << 21 | quint64(nextTalk), defined);
        };
        // Larger walks than the state's fields hold are searched without remembering failures.
        const bool remember =
            m_steps.size() < (1 << 21) && m_bindingNames.size() < (1 << 21) && m_talksAfterStarters.size() < (1 << 21);
        qsizetype budget = 8 * m_steps.size() + 20000;
        int i = 0;
        while (i >= 0 && --budget > 0) {
            Taken* t = i < m_steps.size() ? &m_taken[i] : nullptr;
            bool went = false;
            if (!t) {
                if (m_next == m_bindingNames.size() && m_nextTalk == m_talksAfterStarters.size())
                    return true;
            } else if (t->entered || !remember || !failed.contains(state(i, m_next, m_nextTalk, m_definedHash))) {
                if (!t->entered) {
                    *t = Taken();
                    t->entered = true;
                    t->next = m_next;
                    t->nextTalk = m_nextTalk;
                    t->definedHash = m_definedHash;
                    t->options = options(m_steps[i]);
                }
                while (!t->options.isEmpty() && !went) {
                    const QString option = t->options.front();
                    t->options.remove(0);
                    went = take(m_steps[i], *t, option);
                }
            }
            if (went) {
                ++i;
                continue;
            }
            // Nothing goes on from here: take the step before back.
            if (remember)
                failed.insert(t && t->entered ? state(i, t->next, t->nextTalk, t->definedHash)
                                              : state(i, m_next, m_nextTalk, m_definedHash));
            if (t)
                t->entered = false;
            --i;
            if (i >= 0)
                undo(i);
        }
        return false;
    }

    // Without the search: each step takes its first choice that goes on, or else a stand-in, so
    // the compare shows the first line that does not fit.
    void walkGreedily()
    {
        resetWalk();
        m_greedy = true;
        for (qsizetype i = 0; i < m_steps.size(); ++i) {
            Taken& t = m_taken[i];
            t = Taken();
            t.next = m_next;
            t.nextTalk = m_nextTalk;
            bool went = false;
            for (const QString& option : options(m_steps[i])) {
                if ((went = take(m_steps[i], t, option)))
                    break;
            }
            if (!went) {
                t.variable = m_steps[i].variable.isEmpty() ? QStringLiteral("_") : m_steps[i].variable;
                t.id = m_steps[i].id.isEmpty() ? QStringLiteral("0") : m_steps[i].id;
                t.idLine = m_steps[i].line;
            }
        }
    }

    void resetWalk()
    {
        m_next = 0;
        m_nextTalk = 0;
        m_defined.clear();
        m_definedHash = 0;
        m_talking = m_startersTalking;
        for (Taken& t : m_taken)
            t = Taken();
    }

    // The choices of a step: for an entry named by its variable, the next binding, the id its
    // variable holds when the script runs, and stand-ins; for an exchange NPC also the next id
    // registered to talk and one registered already. The others have one way only.
    Options options(const Step& s) const
    {
        if (idKnown(s.role))
            return {s.id};
        Options ids{QString()}; // the next binding's
        const auto add = [&](const QString& id) {
            if (!id.isNull() && !ids.contains(id) && m_defined.contains(folded(id)) && talksAsWritten(s.role, id))
                ids.append(id);
        };
        add(valueWhenRun(s.variable));
        if (s.role == Role::ExchangeNpc) {
            if (m_nextTalk < m_talksAfterStarters.size())
                add(m_talksAfterStarters[m_nextTalk]);
            // One registered already will do; looking at the first few is enough in any quest.
            for (const QString& id : m_firstTalks) {
                if (m_talking.contains(folded(id)) && m_defined.contains(folded(id))) {
                    add(id);
                    break;
                }
            }
        } else if (ids.size() == 1) {
            // Any id bound before writes the same lines: the closest one of the same kind.
            for (qsizetype b = m_next - 1; b >= 0 && ids.size() == 1; --b)
                add(m_bindingValues[b]);
        }
        return ids;
    }

    // Takes one choice for a step; false, with nothing changed, when it explains no line the
    // script has where it must.
    bool take(const Step& s, Taken& t, const QString& option)
    {
        t.variable = s.variable;
        t.idLine = s.line;
        if (s.role == Role::RewardQuestItem) { // not bound: a drop or an exchange brings it in
            t.id = s.id;
            return true;
        }
        if (option.isNull()) { // the next binding
            if (m_next >= m_bindingNames.size() || m_bindingNames[m_next] != s.variable ||
                m_defined.contains(m_bindingKeys[m_next]) || !talksAsWritten(s.role, m_bindingValues[m_next]))
                return false;
            t.id = m_bindingValues[m_next];
        } else {
            t.id = option;
        }
        const QString key = folded(t.id);
        if (!m_defined.contains(key)) {
            // Its id is bound here: the next binding must bind it, to its variable.
            if (m_next >= m_bindingNames.size() || m_bindingKeys[m_next] != key || m_bindingValues[m_next] != t.id ||
                (!t.variable.isEmpty() && m_bindingNames[m_next] != t.variable))
                return false;
            if (t.variable.isEmpty())
                t.variable = m_bindingNames[m_next];
            t.idLine = p.bindings[m_next].line;
            define(key);
            t.definedKey = key;
            ++m_next;
        } else if (t.variable.isEmpty()) {
            // A starter whose id an entry before it carried: that entry's variable names it.
            const int b = m_bindingOfKey.value(key, -1);
            t.variable = b >= 0 ? m_bindingNames[b] : QStringLiteral("_");
        }
        if (s.role == Role::ExchangeNpc && !m_talking.contains(key)) {
            m_talking.insert(key);
            t.talkKey = key;
            ++m_nextTalk;
        }
        if (s.role == Role::DropMonster && !bindChance(s, t)) {
            undo(t);
            return false;
        }
        return true;
    }

    // After a row's monster, the drop chance of its quest item, unless bound before.
    bool bindChance(const Step& s, Taken& t)
    {
        const QString item = text(p.drops[s.row].item);
        const QString itemKey = folded(item);
        if (m_defined.contains(itemKey))
            return true;
        if (m_next >= m_bindingNames.size() || m_bindingNames[m_next] != item + ScriptPlan::DropSuffix)
            return false;
        t.rate = rateText(p.bindings[m_next].value);
        if (t.rate.isEmpty()) {
            if (!m_greedy)
                return false;             // no chance the writer writes: perhaps the binding is another's
            t.rate = QStringLiteral("0"); // its line differs from the one read: the compare stops there
        }
        define(itemKey);
        t.chanceKey = itemKey;
        ++m_next;
        return true;
    }

    void undo(int step) { undo(m_taken[step]); }
    void undo(Taken& t)
    {
        if (!t.definedKey.isEmpty())
            undefine(t.definedKey);
        if (!t.chanceKey.isEmpty())
            undefine(t.chanceKey);
        if (!t.talkKey.isEmpty())
            m_talking.remove(t.talkKey);
        m_next = t.next;
        m_nextTalk = t.nextTalk;
        t.definedKey.clear();
        t.chanceKey.clear();
        t.talkKey.clear();
        t.rate.clear();
    }

    // The ids and items bound so far, with a hash of the whole set kept as it changes.
    void define(const QString& key)
    {
        m_defined.insert(key);
        m_definedHash ^= qHash(key, 0x9e3779b97f4a7c15ull);
    }
    void undefine(const QString& key)
    {
        m_defined.remove(key);
        m_definedHash ^= qHash(key, 0x9e3779b97f4a7c15ull);
    }

    // An exchange NPC's id is registered to talk already, or it is the next one registered;
    // other entries' ids are written in bindings only.
    bool talksAsWritten(Role role, const QString& id) const
    {
        if (role != Role::ExchangeNpc)
            return true;
        const QString key = folded(id);
        return m_talking.contains(key) ||
               (m_nextTalk < m_talksAfterStarters.size() && folded(m_talksAfterStarters[m_nextTalk]) == key);
    }

    // ---- The quest

    // An entry's text: its variable as its name, and its id. The script keeps the id of an entry
    // it names by its variable only where it is the one the variable holds when the script runs;
    // any other is told.
    void putEntry(ReadQuest& read, const Step& s, const Taken& t)
    {
        bool idRead = idKnown(s.role);
        if (!idRead) {
            const QString meant = valueWhenRun(t.variable);
            idRead = !meant.isNull() && meant == t.id;
            if (!idRead)
                note(s.role, s.row,
                     rowLabel(s.role, s.row) + QStringLiteral(": the script does not keep the id of the ") +
                         QLatin1String(roleWhat(s.role)) + QLatin1Char(' ') + t.variable +
                         (meant.isNull() ? QStringLiteral(" (its variable is bound nowhere)")
                                         : QStringLiteral(" (its variable holds %1 when the script runs)").arg(meant)) +
                         QStringLiteral("; %1 taken, which writes the same script").arg(t.id));
        }
        entryText(read.quest, s.role, s.row) = t.variable % QLatin1String(" ( ") % t.id % QLatin1String(" )");
        read.entries.append({s.role, s.row, idRead});
        m_idLines.insert({int(s.role), s.row}, t.idLine);
        if (s.role == Role::DropMonster)
            m_rates.insert(s.row, t.rate);
    }

    // The rate text a chance binding's value reads back to; empty for a value the writer does not
    // write.
    QString rateText(QByteArrayView value) const
    {
        bool ok = false;
        const qlonglong chance = value.toLongLong(&ok);
        return ok && QByteArray::number(chance) == value ? dropRateText(chance, m_separator) : QString();
    }

    // Rows whose rate the script does not keep take the rate of the row whose rate it does keep
    // for the same quest item.
    void takeRates(TQuestDefinition& q)
    {
        QHash<QString, int> keptRow; // folded quest item variable -> the row whose rate is bound
        for (int r = 0; r < q.Drops.size(); ++r) {
            const QString item = EntryVariable(q.Drops[r].QuestItem).toCaseFolded();
            if (!m_rates.value(r).isEmpty() && !keptRow.contains(item))
                keptRow.insert(item, r);
        }
        for (int r = 0; r < q.Drops.size(); ++r) {
            if (!m_rates.value(r).isEmpty()) {
                q.Drops[r].DropRate = m_rates.value(r);
                continue;
            }
            const auto kept = keptRow.constFind(EntryVariable(q.Drops[r].QuestItem).toCaseFolded());
            q.Drops[r].DropRate = kept == keptRow.constEnd() ? QStringLiteral("1") : m_rates.value(*kept);
            note(Role::DropMonster, r,
                 rowLabel(Role::DropMonster, r) +
                     QStringLiteral(": its drop rate never takes effect, so the script does not keep it; %1 taken")
                         .arg(q.Drops[r].DropRate) +
                     (kept == keptRow.constEnd() ? QString()
                                                 : QStringLiteral(", the rate of drop row %1").arg(*kept + 1)));
        }
    }

    // Told in the order of the window, as the check tells its findings.
    void note(Role role, int row, const QString& text) { note(areaOf(role), row, text); }
    void note(QuestArea area, int row, const QString& text) { m_notes.append({{int(area), row}, text}); }
    static QuestArea areaOf(Role role)
    {
        QuestNames::Entry entry;
        entry.role = role;
        return entry.place().area;
    }

    int lineOf(const QuestFinding& f) const
    {
        const auto idLine = [this](Role role, int row) { return m_idLines.value({int(role), row}); };
        const int r = f.row - 1;
        switch (f.area) {
        case QuestArea::Name:
            return p.nameLine;
        case QuestArea::Id:
            return p.questLine;
        case QuestArea::MinLevel:
            return p.levelLine;
        case QuestArea::Xp:
        case QuestArea::Sp:
            return p.xpLine;
        case QuestArea::Drops:
            return f.column == 0 ? idLine(Role::DropMonster, r) : idLine(Role::DropItem, r);
        case QuestArea::Rewards:
            return f.column == 2                           ? idLine(Role::RewardItem, r)
                   : f.column == 3 && r < p.rewards.size() ? p.rewards[r].giveLine
                                                           : p.checkLine;
        case QuestArea::Starters:
            return idLine(Role::Starter, r);
        case QuestArea::Texts:
            return INT_MAX; // no refusal names a text: they are written as they are
        case QuestArea::Exchanges:
            break;
        }
        switch (f.column) {
        case 0:
            return idLine(Role::ExchangeNpc, r);
        case 1:
            return idLine(Role::ExchangeNeeded, r);
        case 2:
            return r < p.exchanges.size() ? p.exchanges[r].neededLine : 0;
        case 3:
            return idLine(Role::ExchangeReward, r);
        default:
            return r < p.exchanges.size() ? p.exchanges[r].rewardLine : 0;
        }
    }

    const ParsedScript& p;
    const QChar m_separator;

    QList<Step> m_steps;
    QList<Taken> m_taken;
    // The bindings as texts: variable, id, and the id case-folded, as the plan compares ids.
    QStringList m_bindingNames, m_bindingValues, m_bindingKeys;
    QHash<QString, int> m_bindingOfKey; // folded id -> its binding
    LastAssignments m_lastAssignments;  // variable -> the binding it holds when the script runs

    // The value a variable holds when the script runs; null where it is bound nowhere.
    QString valueWhenRun(const QString& variable) const
    {
        const int b = m_lastAssignments.of(variable);
        return b >= 0 ? m_bindingValues[b] : QString();
    }
    QStringList m_talksAfterStarters;
    QStringList m_firstTalks; // the first few ids registered to talk
    QSet<QString> m_startersTalking;

    bool m_greedy = false; // taking the first choice that goes on, without the search

    // The walk's state, as the plan keeps it.
    int m_next = 0;           // the next binding not yet explained
    qsizetype m_nextTalk = 0; // the next talk registration after the starters' not yet explained
    QSet<QString> m_defined;  // folded ids bound, and folded quest items whose chance is bound
    size_t m_definedHash = 0;
    QSet<QString> m_talking; // folded ids registered to talk

    QHash<std::pair<int, int>, int> m_idLines;              // (role, row) -> where its id stands, or where it is used
    QHash<int, QString> m_rates;                            // drop row -> the rate its chance binding keeps
    QList<std::pair<std::pair<int, int>, QString>> m_notes; // (area, row) and the text
};

QuestRebuilder::QuestRebuilder(const ParsedScript& p, QChar separator) : m_walk(std::make_unique<Walk>(p, separator)) {}

QuestRebuilder::~QuestRebuilder() = default;

ReadQuest QuestRebuilder::run()
{
    return m_walk->run();
}

int QuestRebuilder::refusalLine(const TQuestDefinition& q, const QuestNames& names) const
{
    return m_walk->refusalLine(q, names);
}
