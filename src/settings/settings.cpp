#include "settings/settings.h"

#include "base/errors.h"
#include "base/privatefiles.h"
#include "base/privatefolder.h"
#include "base/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

namespace {

QString g_chosenPath;

// The file holds the database password: it is created owner-only and never exists
// for a moment with wider access.
constexpr int kOwnerOnly = 0600;
// Five short lines.
constexpr qint64 MaxSettingsBytes = 64 * 1024;

QString defaultSettingsPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/orvane/config.ini");
}

void ensureFolder(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir())
        return;
    // Made owner-only like the file inside; a failure shows up when the file is created.
    QDir().mkpath(folder);
    restrictFolderToOwner(folder);
}

// The five lines in the order the file holds them.
const std::pair<QLatin1String, QString TSettings::*> FileLines[] = {{QLatin1String("hostname="), &TSettings::hostname},
                                                                    {QLatin1String("dbname="), &TSettings::dbname},
                                                                    {QLatin1String("admin="), &TSettings::admin},
                                                                    {QLatin1String("pass="), &TSettings::pass},
                                                                    {QLatin1String("path="), &TSettings::path}};

QByteArray fileLine(QLatin1String key, const QString& value)
{
    return (key + value).toUtf8();
}

// Sets the value of every key found in the line, cut from the line as read.
void applyLine(const QString& line, TSettings& settings)
{
    QString lowered = line;
    for (QChar& c : lowered)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));

    const std::pair<QLatin1String, QString TSettings::*> keys[] = {{QLatin1String("dbname="), &TSettings::dbname},
                                                                   {QLatin1String("admin="), &TSettings::admin},
                                                                   {QLatin1String("pass="), &TSettings::pass},
                                                                   {QLatin1String("path="), &TSettings::path},
                                                                   {QLatin1String("hostname="), &TSettings::hostname}};
    for (const auto& [key, member] : keys) {
        const qsizetype at = lowered.indexOf(key);
        if (at >= 0)
            settings.*member = line.mid(at + key.size());
    }
}

void applyText(const QByteArray& content, TSettings& settings)
{
    // Lines end at LF; CR is never part of a line. An empty file is one empty line.
    for (QByteArray line : content.split('\n')) {
        line.replace('\r', QByteArray());
        applyLine(QString::fromUtf8(line), settings);
    }
}

} // namespace

QString settingsFilePath()
{
    if (!g_chosenPath.isEmpty())
        return g_chosenPath;
    const QString fromEnvironment = qEnvironmentVariable("ORVANE_CONFIG");
    return fromEnvironment.isEmpty() ? defaultSettingsPath() : fromEnvironment;
}

void setSettingsFilePath(const QString& path)
{
    g_chosenPath = path;
}

bool LoadSettings(TSettings& settings)
{
    const QString path = settingsFilePath();
    // The settings say where the password goes and where quests are written: a file that
    // others could have planted is not read. A file chosen with --config or ORVANE_CONFIG is
    // the user's own choice.
    if (path == defaultSettingsPath()) {
        const QString folder = QFileInfo(path).absolutePath();
        if (const QString why = whyFolderNotPrivate(folder); !why.isEmpty())
            throw SettingsFolderNotPrivate(EACCES,
                                           QStringLiteral("The folder %1 %2, so the settings are not read from it. "
                                                          "Make it yours and private (chmod 700 %1).")
                                               .arg(folder, why));
    }
    if (pathIsMissing(path)) {
        ensureFolder(path);
        createNewFile(path, kOwnerOnly);
        return false;
    }
    QByteArray text;
    try {
        text = readWholeFile(path, MaxSettingsBytes);
    } catch (const EInOutError& e) {
        // A FIFO, a device or a huge file where the settings should be: say which file it is.
        if (e.code() == ENODEV || e.code() == EFBIG)
            throw EInOutError(e.code(), QStringLiteral("Settings file %1: %2").arg(path, e.text()));
        throw;
    }
    applyText(text, settings);
    return true;
}

void SaveSettings(const TSettings& settings)
{
    const QString path = settingsFilePath();
    ensureFolder(path);
    TextFile file;
    file.create(path, kOwnerOnly);
    for (const auto& [key, member] : FileLines)
        file.writeLine(fileLine(key, settings.*member));
    file.close();
}

QStringList settingsNotReadBack(const TSettings& settings)
{
    QStringList keys;
    for (const auto& [key, member] : FileLines) {
        // Read alone into two different sets of values, the line must set its own setting to
        // the value and leave every other one as it was.
        const QString value = settings.*member;
        bool same = true;
        for (const QString& filler : {QStringLiteral("a"), QStringLiteral("b")}) {
            TSettings before{filler, filler, filler, filler, filler};
            TSettings read = before;
            applyText(fileLine(key, value) + "\r\n", read);
            before.*member = value;
            same = same && read == before;
        }
        if (!same)
            keys << QString(key).chopped(1);
    }
    return keys;
}
