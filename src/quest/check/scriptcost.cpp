/*
 * Estimates the bytes of Java code in the script's growing methods by multiplying counts from the
 * plan by the cost of each kind of line, then adding a fixed base and a margin. It only reports
 * the sums; comparing them with MethodLimit is left to the caller.
 */
#include "quest/check/scriptcost.h"

#include "quest/script/scriptlines.h"
#include "quest/script/scriptplan.h"

#include <algorithm>

namespace {

// "1 drop row", "2 drop rows".
QString counted(qint64 n, const char* what)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(what)).arg(n == 1 ? "" : "s");
}

ScriptPart part(QuestArea table, const QString& what, qint64 bytes)
{
    // Adding 99 before the division rounds the margin up: 1010 bytes give 5050 + 99 = 5149,
    // divided to 51, so 1061 in all.
    return {table, what, bytes + (bytes * ScriptCost::MarginPercent + 99) / 100};
}

} // namespace

QList<ScriptPart> scriptParts(const ScriptPlan& plan)
{
    using C = ScriptCost;
    namespace L = ScriptLine;
    using Area = QuestArea;
    const TQuestDefinition& q = plan.quest();
    const qint64 drops = q.Drops.size(), rewards = q.Rewards.size();
    // Counted by drop row, not by monster, so a monster named in two rows counts twice.
    const qint64 registrations = drops + q.StarterNpcs.size() + plan.talkIds().size();
    const qint64 module = C::Base + L::BindingCost * plan.bindings().size() +
                          L::CountFunctionCost * plan.countFunctions().size() + L::QuestDropCost * drops +
                          L::RegistrationCost * registrations;
    // Exchange rows with a needed item have a cost of their own. Of 5 rows with 2 needing an item,
    // 2 are charged ExchangeNeedingCost and the other 3 ExchangeCost.
    const qint64 needing = std::count_if(q.Exchanges.begin(), q.Exchanges.end(),
                                         [](const TExchangeRow& row) { return !row.ItemNeeded.isEmpty(); });
    return {
        part(Area::Drops,
             QStringLiteral("with %1, %2 and %3, its top level")
                 .arg(counted(drops, "drop row"), counted(q.StarterNpcs.size(), "starter NPC"),
                      counted(plan.bindings().size(), "variable")),
             module),
        part(Area::Rewards, QStringLiteral("with %1, its completion check").arg(counted(rewards, "reward row")),
             C::FunctionBase + L::CheckTermCost * rewards),
        part(Area::Rewards, QStringLiteral("with %1, its completion").arg(counted(rewards, "reward row")),
             C::FunctionBase + L::RewardCost * rewards),
        part(Area::Exchanges,
             QStringLiteral("with %1, its NPC talk handler").arg(counted(q.Exchanges.size(), "exchange row")),
             C::FunctionBase + L::ExchangeNeedingCost * needing + L::ExchangeCost * (q.Exchanges.size() - needing)),
    };
}
