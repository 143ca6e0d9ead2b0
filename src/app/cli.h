#pragma once

#include <QChar>

class QCommandLineOption;
class QCommandLineParser;
class QString;
struct TSettings;

// Runs the compile, check, import and list subcommands and answers --help and --version, all
// without a display. Returns -1 when the window should start.
int runCommandLine(int argc, char** argv);

// The window's command line: --config FILE, an optional DRAFT.json, --help and --version.
void addWindowOptions(QCommandLineParser& parser);

// The decimal separator --decimal-separator names, or the locale's; false in *ok (after saying
// why on stderr) for one that is no single character or one numbers are written with.
QChar decimalSeparatorOption(const QCommandLineParser& parser, const QCommandLineOption& option, bool* ok);

// The settings as the subcommands read them: a missing settings file is not created. Empty when
// they were read or there is no file; else why a file that is there cannot be read, naming it.
QString readCommandLineSettings(TSettings& settings);
