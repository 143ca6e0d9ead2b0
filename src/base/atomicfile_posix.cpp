#include "base/atomicfile.h"

#include "base/errors.h"
#include "base/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openTemporary(const QString& path, int mode, QByteArray& name)
{
    // O_EXCL refuses a name that exists, a planted link included; another name is then tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint64 random = QRandomGenerator::system()->generate64();
        name = QFile::encodeName(path) + '.' + QByteArray::number(random, 16) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The rename itself lasts only once the folder holding it reaches the disk.
void syncFolder(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A character device (/dev/null, a terminal) or a FIFO at the path (with SpecialFiles::ThroughLinks,
// a link to one too) is written into as it stands: renaming a regular file over it would take the
// device's place. Any other file that is not a regular file (a block device, a socket, a folder)
// is refused. False when the path holds a regular file, a link (to one), or nothing: the file is
// then replaced.
bool writeIntoSpecialFile(const QString& path, const QByteArray& bytes, SpecialFiles special)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode) && (special == SpecialFiles::WrittenIn || ::stat(name.constData(), &info) != 0))
        return false; // the link is replaced, never written through
    if (S_ISREG(info.st_mode))
        return false;
    if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode))
        throw EInOutError(EINVAL, QStringLiteral("Not a regular file: nothing was written"));
    // Without a reader a FIFO refuses at once (ENXIO) instead of stalling the program.
    const int fd = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENXIO)
            throw EInOutError(ENXIO, QStringLiteral("A FIFO that no program reads: nothing was written"));
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Open);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    try {
        writeAllBytes(fd, bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Close);
    return true;
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes, int mode, SpecialFiles special)
{
    if (writeIntoSpecialFile(path, bytes, special))
        return;
    QByteArray temporary;
    const int fd = openTemporary(path, mode, temporary);
    if (fd < 0)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
    try {
        writeAllBytes(fd, bytes);
        if (::fsync(fd) != 0)
            throw EInOutError::fromErrno(errno, EInOutError::Operation::Write);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.constData());
        throw EInOutError::fromErrno(err, EInOutError::Operation::Close);
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(temporary.constData());
        throw EInOutError::fromErrno(err, EInOutError::Operation::Write);
    }
    syncFolder(path);
}
