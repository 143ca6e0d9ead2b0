#pragma once

#include <memory>

class Command;
class QCommandLineParser;
class QIODevice;
class QString;

// Runs the compile, check, import and list subcommands and answers --help and --version, all
// without a display. Returns -1 when the window should start.
int runCommandLine(int argc, char** argv);

// The subcommand of that name (compile, check, import or list), writing to out and err; null for
// another name.
std::unique_ptr<Command> subcommand(const QString& name, QIODevice& out, QIODevice& err);

// The window's command line: --config FILE, an optional DRAFT.json, --help and --version.
void addWindowOptions(QCommandLineParser& parser);
