/*
 * Derives the plan from the stored quest and the findings from that plan, so member order matters,
 * and counts each finished construction.
 */
#include "ui/questsnapshot.h"

#include <atomic>
#include <utility>

namespace {
std::atomic<int> snapshotsMade{0};
} // namespace

QuestSnapshot::QuestSnapshot(TQuestDefinition quest, QChar decimalSeparator, QuestCheckContext context)
    : m_quest(std::move(quest)), m_context(std::move(context)), m_plan(m_quest, decimalSeparator),
      m_findings(questCheck(m_plan, m_context))
{
    ++snapshotsMade;
}

int QuestSnapshot::made()
{
    return snapshotsMade;
}
