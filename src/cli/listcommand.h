#pragma once

#include "cli/command.h"

// `orvane list [PATH]`: one line per package in the quest folder.
class ListCommand : public Command {
public:
    ListCommand(QIODevice& out, QIODevice& err);
    int run(const QStringList& arguments) override;
};
