#pragma once

// Returns -1 when argv names no subcommand.
int runCommandLine(int argc, char** argv);
