#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Plants what stands where a program expects a plain file of its own: a link, a folder, a FIFO,
// a device, a file past a size limit, a folder others may write in. Each returns whether it was
// made, for the test to check.

// A symbolic link at path to target, which need not exist.
[[nodiscard]] inline bool plantLink(const QString& target, const QString& path)
{
    return QFile::link(target, path);
}

// A FIFO no program reads: opening it for reading without care would block.
[[nodiscard]] inline bool plantFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// An empty folder where a file is expected.
[[nodiscard]] inline bool plantFolder(const QString& path)
{
    return QDir().mkdir(path);
}

// A file one byte past the limit: sparse, so that it costs no disk. A file already there keeps
// its bytes in front.
[[nodiscard]] inline bool plantOverSize(const QString& path, qint64 limit)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(limit + 1);
}

// A character device of its own with the given numbers (only root may make one).
[[nodiscard]] inline bool plantDevice(const QString& path, unsigned major, unsigned minor)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

// Sets a file's or folder's permission bits, as chmod does.
[[nodiscard]] inline bool plantMode(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Gives a file or folder to another user and that user's group (only root may).
[[nodiscard]] inline bool plantOwner(const QString& path, uid_t user)
{
    return ::chown(QFile::encodeName(path).constData(), user, gid_t(user)) == 0;
}
