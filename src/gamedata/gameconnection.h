#pragma once

class TmySQLClient;
struct TSettings;

// The game database the settings name, as the window, its setup window and the command line all
// reach it: the host, login and database of the settings, nothing else.

// Gives the connection the settings' host, login and database, then opens it: exactly one of
// its OnConnect and OnConnectError runs.
void connectToGameDatabase(TmySQLClient& connection, const TSettings& settings);
// Whether the connection was opened with the host, login and database the settings name.
bool reachesGameDatabase(const TmySQLClient& connection, const TSettings& settings);
