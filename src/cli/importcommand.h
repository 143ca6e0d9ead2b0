#pragma once

#include "cli/command.h"

struct PackageNaming;
struct ReadQuest;

// `orvane import QUEST_FOLDER [-o DRAFT.json]`: a quest package read back into its draft.
class ImportCommand : public Command {
public:
    ImportCommand(QIODevice& out, QIODevice& err);
    int run(const QStringList& arguments) override;

private:
    PackageNaming nameEntries(ReadQuest& read);
};
