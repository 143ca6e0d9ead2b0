#pragma once

#include "quest/package/readquest.h"
#include "quest/script/scriptnames.h"

#include <memory>

struct ParsedScript;

// Rebuilds the quest from what the script says. Where the script holds an entry's id, that id;
// where it does not, one that writes the same lines, said in a note. Each entry's name is its
// variable, which compiles to that very variable. Whatever does not fit is left for the compare
// to find, at its line. The parsed script must outlive the rebuilder.
class QuestRebuilder {
public:
    QuestRebuilder(const ParsedScript& p, QChar separator);
    ~QuestRebuilder();
    QuestRebuilder(const QuestRebuilder&) = delete;
    QuestRebuilder& operator=(const QuestRebuilder&) = delete;

    ReadQuest run();
    // The line of the first value the compile refuses, or -1.
    int refusalLine(const TQuestDefinition& q, const QuestNames& names) const;

private:
    class Walk;
    std::unique_ptr<Walk> m_walk;
};
