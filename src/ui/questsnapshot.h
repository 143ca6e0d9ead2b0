#pragma once

#include "quest/check/questcheck.h"
#include "quest/definition.h"
#include "quest/script/scriptplan.h"

#include <QList>

// The quest in the main window as read once after a change, with its plan and the check's
// findings made once from it. Whoever is handed it (the marks, the preview, recovery) shares
// it and never changes it: std::shared_ptr<const QuestSnapshot>.
class QuestSnapshot {
public:
    QuestSnapshot(TQuestDefinition quest, QChar decimalSeparator, QuestCheckContext context);
    QuestSnapshot(const QuestSnapshot&) = delete;
    QuestSnapshot& operator=(const QuestSnapshot&) = delete;

    const TQuestDefinition& quest() const { return m_quest; }
    QChar decimalSeparator() const { return m_plan.decimalSeparator(); }
    // What the check knew beyond the quest.
    const QuestCheckContext& context() const { return m_context; }
    const ScriptPlan& plan() const { return m_plan; }
    const QList<QuestFinding>& findings() const { return m_findings; }

    // How many snapshots, each a check, the program has made: whoever shows findings in a window
    // makes them through here, so a test can see that a change is checked once.
    static int made();

private:
    TQuestDefinition m_quest; // before the plan, which refers to it
    QuestCheckContext m_context;
    ScriptPlan m_plan;
    QList<QuestFinding> m_findings;
};
