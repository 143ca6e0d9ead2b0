#pragma once

#include "cli/draftcommand.h"

// `orvane check DRAFT.json`: what in the draft the server would not load, or would run amiss,
// against the quest folder and the game database the settings name.
class CheckCommand : public DraftCommand {
public:
    CheckCommand(QIODevice& out, QIODevice& err);
    int run(const QStringList& arguments) override;

private:
    std::shared_ptr<const GameIds> gameDatabaseIds(const TSettings& settings, const TQuestDefinition& quest);
};
