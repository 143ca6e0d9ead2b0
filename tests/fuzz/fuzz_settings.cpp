// The settings reader on arbitrary bytes, and the round trip of five values through
// SaveSettings and LoadSettings. Each run uses one file in a folder of its own.

#include "base/errors.h"
#include "fuzzcheck.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString& settingsFile()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvane-fuzz-settings-XXXXXX"));
    static const QString file = [] {
        if (!folder.isValid()) {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            std::abort();
        }
        const QString path = folder.filePath(QStringLiteral("config.ini"));
        setSettingsFilePath(path);
        return path;
    }();
    return file;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write %s", qPrintable(path));
    FUZZ_CHECK(file.write(bytes) == bytes.size(), "short write");
}

// A value the file format can carry: no line end, no key word in any letter case.
bool carriable(const QString& value)
{
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        return false;
    QString lowered = value;
    for (QChar& c : lowered)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    for (const char* key : {"hostname=", "dbname=", "admin=", "pass=", "path="})
        if (lowered.contains(QLatin1String(key)))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString& path = settingsFile();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Any content reads without a crash and without an error: the file is there and readable.
    writeBytes(path, bytes);
    TSettings read;
    FUZZ_CHECK(LoadSettings(read), "LoadSettings said the file is missing");

    // Five values cut from the same bytes at the 0x1F unit separators; line ends become
    // blanks so most inputs still make a carriable set.
    QStringList parts = QString::fromUtf8(bytes).split(QChar(0x1f));
    while (parts.size() < 5)
        parts.append(QString());
    TSettings saved{parts[0], parts[1], parts[2], parts[3], parts.mid(4).join(QChar(0x1f))};
    for (QString* value : {&saved.hostname, &saved.dbname, &saved.admin, &saved.pass, &saved.path}) {
        value->replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!carriable(*value))
            return 0;
    }
    SaveSettings(saved);
    TSettings loaded{QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("p"),
                     QStringLiteral("q")};
    FUZZ_CHECK(LoadSettings(loaded), "LoadSettings said the saved file is missing");
    FUZZ_CHECK(loaded == saved, "round trip changed [%s|%s|%s|%s|%s] into [%s|%s|%s|%s|%s]",
               shown(saved.hostname).constData(), shown(saved.dbname).constData(), shown(saved.admin).constData(),
               shown(saved.pass).constData(), shown(saved.path).constData(), shown(loaded.hostname).constData(),
               shown(loaded.dbname).constData(), shown(loaded.admin).constData(), shown(loaded.pass).constData(),
               shown(loaded.path).constData());
    return 0;
}
