#pragma once

#include "orvaneinfo.h"
#include "quest/definition.h"

class ScriptPlan;
class TextFile;

inline constexpr char GeneratorVersion[] = ORVANE_VERSION_TEXT;
QString QuestPackageRoot();

// Writes the lines of __init__.py for a quest to an open file, in order. Stops with an
// EConvertError at the first drop rate it has to convert that is not a number; the lines
// before it are written then. The compile writes into memory, so its files never see them.
void WriteQuestScript(const TQuestDefinition& quest, const QString& generatorVersion, const QString& packageRoot,
                      QChar decimalSeparator, TextFile& out);
// The same from the quest's plan, made with the decimal separator to read its rates with.
void WriteQuestScript(const ScriptPlan& plan, const QString& generatorVersion, const QString& packageRoot,
                      TextFile& out);

// The whole script as bytes; convenient where no file is wanted. Throws like WriteQuestScript.
QByteArray questScriptText(const TQuestDefinition& quest, QChar decimalSeparator);
