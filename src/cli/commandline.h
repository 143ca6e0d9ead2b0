#pragma once

class QCommandLineParser;

// Runs the compile, check, import and list subcommands and answers --help and --version, all
// without a display. Returns -1 when the window should start.
int runCommandLine(int argc, char** argv);

// The window's command line: --config FILE, an optional DRAFT.json, --help and --version.
void addWindowOptions(QCommandLineParser& parser);
