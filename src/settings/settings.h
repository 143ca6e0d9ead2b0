#pragma once

#include <QString>

// The five settings the main window holds.
struct TSettings {
    QString hostname;
    QString dbname;
    QString admin;
    QString pass;
    QString path;
    bool operator==(const TSettings&) const = default;
};

// The settings file: --config / ORVANE_CONFIG when given, else
// $XDG_CONFIG_HOME/orvane/config.ini (~/.config/orvane/config.ini).
QString SettingsFilePath();
// Chooses the file for the rest of the run (the --config option); empty restores the default.
void SetSettingsFilePath(const QString& path);

// Reads the file into settings and returns true; with no file, creates it empty (owner-only)
// and returns false. Input/output failures throw EInOutError.
bool LoadSettings(TSettings& settings);
// Writes the five settings, replacing the file's content; owner-only. Throws EInOutError.
void SaveSettings(const TSettings& settings);
