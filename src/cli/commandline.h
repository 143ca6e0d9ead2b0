#pragma once

#include <QStringList>

#include <memory>

class Command;
class QCoreApplication;
class QIODevice;

// Runs the compile, check, import and list subcommands and answers --help and --version, all
// without a display. Returns -1 when the window should start.
int runCommandLine(int argc, char** argv);

// The subcommand of that name (compile, check, import or list), writing to out and err; null for
// another name.
std::unique_ptr<Command> subcommand(const QString& name, QIODevice& out, QIODevice& err);

// Reads the window's command line (--config FILE, an optional DRAFT.json, --help and --version),
// ending the program for --help, --version or an option it does not know; chooses the settings
// file --config names, and returns the drafts to open.
QStringList readWindowOptions(const QCoreApplication& app);
