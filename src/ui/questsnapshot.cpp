#include "questsnapshot.h"

#include <utility>

QuestSnapshot::QuestSnapshot(TQuestDefinition quest, QChar decimalSeparator, QuestCheckContext context)
    : m_quest(std::move(quest)), m_context(std::move(context)), m_plan(m_quest, decimalSeparator),
      m_findings(QuestCheck(m_plan, m_context))
{
}
