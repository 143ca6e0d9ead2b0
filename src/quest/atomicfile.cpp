/*
 * Carries a file's new content through a fixed order of steps: exclusive create, write, fsync,
 * close, rename, folder sync. Up to and including the rename, a failing step throws with its
 * errno, and a temporary file already created is unlinked first.
 */
#include "atomicfile.h"

#include "errors.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int openTemporary(const QString& path, int mode, QByteArray& name)
{
    // O_EXCL refuses a name that exists, a planted link included; another name is then tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint64 random = QRandomGenerator::system()->generate64();
        name = QFile::encodeName(path) + '.' + QByteArray::number(random, 16) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // Errors other than a taken name, such as a missing folder, would recur, so they end the
        // loop with errno set for the caller.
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
    // A failure here goes unreported: the rename has already happened, and a throw would tell the
    // caller the target is unchanged.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString atomicTemporaryPattern(const QString& path)
{
    // Gives a wildcard without the folder: "/a/b.txt" becomes "b.txt.*.tmp".
    return QFileInfo(path).fileName() + QStringLiteral(".*.tmp");
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, int mode)
{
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
    // Stays outside the try block, whose handler would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.constData());
        throw EInOutError::fromErrno(err, EInOutError::Operation::Close);
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        // Saved first because unlink may overwrite errno.
        const int err = errno;
        ::unlink(temporary.constData());
        throw EInOutError::fromErrno(err, EInOutError::Operation::Write);
    }
    syncFolder(path);
}
