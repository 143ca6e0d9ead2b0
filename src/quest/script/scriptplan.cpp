#include "quest/script/scriptplan.h"

#include "base/errors.h"
#include "quest/numbers.h"
#include "quest/script/scriptlines.h"

#include <QHash>
#include <QSet>

namespace {

using Role = QuestNames::Role;
using Uses = ScriptPlan::Uses;

// Where the script writes each role's variable after the variable part, as its lines say.
Uses roleUses(Role role)
{
    Uses u;
    for (const ScriptLine::VariableLine& line : ScriptLine::VariableLines) {
        if (line.role == role)
            (line.scope == ScriptLine::Scope::Module ? u.moduleRef : u.functionRef) = true;
    }
    return u;
}

// The name a module-level line binds: "import NAME", "import X as NAME", "def NAME(...",
// "class NAME (...", "NAME = ...".
QString boundName(QByteArrayView line)
{
    const auto word = [](QByteArrayView from) {
        qsizetype end = 0;
        while (end < from.size() && from[end] != ' ' && from[end] != '(')
            ++end;
        return QString::fromLatin1(from.first(end));
    };
    if (const qsizetype as = line.lastIndexOf(" as "); as >= 0)
        return word(line.sliced(as + 4));
    if (const qsizetype imported = line.lastIndexOf("import "); imported >= 0)
        return word(line.sliced(imported + 7));
    for (const QByteArrayView keyword : {QByteArrayView("def "), QByteArrayView("class ")}) {
        if (line.startsWith(keyword))
            return word(line.sliced(keyword.size()));
    }
    return word(line);
}

} // namespace

bool ScriptPlan::isScriptName(const QString& name)
{
    static const QSet<QString> names = [] {
        QSet<QString> found{QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("None")};
        for (const char* line : ScriptLine::OwnNameLines)
            found.insert(boundName(line));
        return found;
    }();
    return names.contains(name);
}

ScriptPlan::ScriptPlan(const TQuestDefinition& quest, QChar decimalSeparator)
    : m_quest(quest), m_decimalSeparator(decimalSeparator), m_names(quest)
{
    const QList<Entry>& entries = m_names.entries();
    m_uses.reserve(entries.size());
    for (const Entry& e : entries)
        m_uses.append(roleUses(e.role));
    bindVariables(decimalSeparator);
    planFunctions();
}

void ScriptPlan::bindVariables(QChar decimalSeparator)
{
    m_rates.reserve(m_quest.Drops.size());
    for (const TDropRow& row : m_quest.Drops) {
        Rate rate;
        try {
            rate.chance = dropNumber(row.DropRate, decimalSeparator);
        } catch (const EConvertError& e) {
            rate.error = e.text();
        }
        m_rates.append(rate);
    }

    // The ids bound and the (case-folded) names of the items that have their drop chance, in one
    // set: the one list the variable part makes each variable appear once by.
    QSet<QString> defined;
    QHash<QString, int> firstRowOf; // folded quest item variable -> its first drop row
    const QList<Entry>& entries = m_names.entries();
    m_bindingOf.fill(-1, entries.size());
    m_rateRows.reserve(m_quest.Drops.size());
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // A reward's own quest item is not bound here; a drop or an exchange brings it in.
        if (e.role != Role::RewardQuestItem && !defined.contains(e.key)) {
            defined.insert(e.key);
            m_bindingOf[i] = int(m_bindings.size());
            m_bindings.append({e.variable, i, -1});
            m_uses[i].bound = true;
        }
        if (e.role == Role::DropMonster) { // the row's quest item and monster are bound: its chance
            const QString item = m_names.dropItem(e.row).variable.toCaseFolded();
            auto first = firstRowOf.constFind(item);
            if (first == firstRowOf.constEnd())
                first = firstRowOf.insert(item, e.row);
            m_rateRows.append(*first);
            if (!defined.contains(item)) {
                defined.insert(item);
                m_bindings.append({dropChanceName(e.row), -1, e.row});
                if (m_stoppingRateRow < 0 && !m_rates[e.row].chance)
                    m_stoppingRateRow = e.row;
            }
        }
    }
}

void ScriptPlan::planFunctions()
{
    QSet<QString> counted;
    for (int r = 0; r < m_quest.Drops.size(); ++r) {
        const int item = m_names.indexOf(Role::DropItem, r);
        m_countFunctions.append(item);
        m_uses[item].idInFunctionName = true;
        counted.insert(entry(item).key);
    }
    for (int r = 0; r < m_quest.Rewards.size(); ++r) {
        const int item = m_names.indexOf(Role::RewardQuestItem, r);
        if (!counted.contains(entry(item).key)) {
            counted.insert(entry(item).key);
            m_countFunctions.append(item);
            m_uses[item].idInFunctionName = true;
        }
    }

    QSet<QString> talking;
    const auto talk = [&](int npc) {
        if (talking.contains(entry(npc).key))
            return;
        talking.insert(entry(npc).key);
        m_talkIds.append(npc);
    };
    for (int i = 0; i < m_quest.StarterNpcs.size(); ++i)
        talk(m_names.indexOf(Role::Starter, i));
    for (int r = 0; r < m_quest.Exchanges.size(); ++r)
        talk(m_names.indexOf(Role::ExchangeNpc, r));
}
