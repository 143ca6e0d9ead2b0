#pragma once

class QCoreApplication;

// `orvane import QUEST_FOLDER [-o DRAFT.json]`: a quest package read back into its draft.
int importCommand(QCoreApplication& app);
// `orvane list [PATH]`: one line per package in the quest folder.
int listCommand(QCoreApplication& app);
