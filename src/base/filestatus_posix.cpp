/*
 * Answers questions about files through lstat, stat and readdir, with paths encoded by
 * QFile::encodeName. The signature and the two existence tests look at a link itself, while the
 * folder listing follows links.
 */
#include "base/filestatus.h"

#include "base/errors.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

QString fileSignature(const QString& path, std::optional<qint64>* modified)
{
    struct stat info;
    // A missing file gives "-2" on Linux, ENOENT being 2, and leaves *modified as it was.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("-%1").arg(errno);
    if (modified)
        *modified = qint64(info.st_mtim.tv_sec);
    return QStringLiteral("%1:%2:%3:%4:%5.%6:%7.%8")
        .arg(info.st_dev)
        .arg(info.st_ino)
        .arg(info.st_mode)
        .arg(info.st_size)
        .arg(info.st_mtim.tv_sec)
        .arg(info.st_mtim.tv_nsec)
        .arg(info.st_ctim.tv_sec)
        .arg(info.st_ctim.tv_nsec);
}

bool entryExists(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Not the opposite of entryExists: when a parent folder may not be searched, both return false, as
// nothing is known of the entry.
bool entryIsMissing(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

QStringList subfolderNames(const QString& path, QChar notEncoded)
{
    const QByteArray encoded = QFile::encodeName(path);
    DIR* dir = ::opendir(encoded.constData());
    if (!dir)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Open);
    QStringList folders;
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue; // ".", "..", and hidden ones
        struct stat info;
        const QByteArray child = encoded + '/' + d->d_name;
        // stat follows links, so a link to a folder counts; a dangling one fails here and is
        // skipped.
        if (::stat(child.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        QString name = QFile::decodeName(d->d_name);
        // A name that is not UTF-8 does not come back from its text: such a folder is told as
        // it is, no quest's folder (the compile names folders in UTF-8).
        if (QFile::encodeName(name) != QByteArrayView(d->d_name)) {
            name = notEncoded;
            // A folder whose bytes are caf and 0xE9 is told, in a UTF-8 locale, as notEncoded
            // followed by caf\xe9.
            for (const char c : QByteArrayView(d->d_name))
                name += uchar(c) < 0x80 ? QString(QLatin1Char(c))
                                        : QStringLiteral("\\x%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
        }
        folders.append(name);
    }
    ::closedir(dir);
    return folders;
}
