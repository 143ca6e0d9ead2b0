#pragma once

#include "base/errors.h"

#include <QString>
#include <QStringList>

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
QString settingsFilePath();
// Chooses the file for the rest of the run (the --config option); empty restores the default.
void setSettingsFilePath(const QString& path);

// The default settings file's folder belongs to another user or others can write in it.
class SettingsFolderNotPrivate : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// Reads the file into settings and returns true; with no file, creates it empty (owner-only)
// and returns false. Input/output failures throw EInOutError (a file that is no regular file,
// or too large, named in the text); the default file when its folder belongs to another user
// or others can write in it throws SettingsFolderNotPrivate (nothing is read then).
bool LoadSettings(TSettings& settings);
// Writes the five settings, replacing the file's content; owner-only. Throws EInOutError.
void SaveSettings(const TSettings& settings);
// The keys ("hostname", "dbname", "admin", "pass", "path", in file order) of the settings that
// the file would not read back as they are: a line break, or a key word followed by "=" inside
// a value, which sets another setting when the file is read.
QStringList settingsNotReadBack(const TSettings& settings);
