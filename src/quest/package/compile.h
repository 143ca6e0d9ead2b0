#pragma once

#include "quest/definition.h"
#include "quest/questfields.h"

#include <functional>
#include <optional>

class ScriptPlan;

// The "Compile & save Quest" command: checks name, ID, the numbers the script takes as code
// (compileRefusals) and path, creates the quest folder inside path and writes __init__.py,
// Started.htm, Completed.htm and Start.htm, then reports completion and returns true. Its own
// messages go through the message seam; a conversion or file error is thrown (see
// Messages::guarded). Whatever stops it, SIGINT, SIGTERM and SIGHUP included, the quest folder
// is left as it was: the four files are replaced all together or not at all, and a folder it
// made is removed again; even a kill that cannot be handled leaves each of the four names with
// a whole file, the earlier or the new one. Compiles into one folder, in this process or
// another, take turns; each removes what killed ones left there (hidden temporary files of the
// four names), putting back an earlier file set aside whose name is empty. A package folder
// that is a symbolic link is refused.
// A path without a final "/" gets one, in the caller's variable too.
// When the quest's folder holds the package of another quest (another quest ID), it asks first
// whether to replace it (No: nothing is written), unless replaceOtherQuest says so already.
// When it refuses the quest for one of its fields or cells (the name, the ID, a number where
// the script takes code, a drop rate that does not convert), refusedAt gets that place.
// While another compile holds the quest's folder, it waits for it up to wait.seconds (telling
// wait.waiting once), then gives up with an EInOutError that says so; wait.cancelled ends the
// wait early the same way.
struct FolderLockWait {
    int seconds = 60;
    std::function<void(const QString& folder)> waiting;
    std::function<bool()> cancelled;
};
bool CompileQuest(const TQuestDefinition& quest, QString& path, QChar decimalSeparator, bool replaceOtherQuest = false,
                  std::optional<QuestPlace>* refusedAt = nullptr, const FolderLockWait& wait = {});
// The same, writing a plan made already (the one the check inspected).
bool CompileQuest(const ScriptPlan& plan, QString& path, bool replaceOtherQuest = false,
                  std::optional<QuestPlace>* refusedAt = nullptr, const FolderLockWait& wait = {});

// What CompileQuest asks, with the folder locked, before it replaces a script in the quest's
// folder that is not this quest's ("The folder … holds quest 651 "BatHunt". Replace it with quest
// 650 "ToadHunt"?"): one whose quest line (findQuestLine) names another ID as the server reads it
// or another name, one without a quest line, a link, one that cannot be read. It names the other
// entries of the folder too, which stay. Empty when there is no __init__.py, or when it is this
// quest's.
QString replaceOtherQuestQuestion(const QString& folder, const TQuestDefinition& quest);
