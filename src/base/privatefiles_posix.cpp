/*
 * Asks the system directly for owner-only modes and turns failures to create into EInOutError.
 */
#include "base/privatefiles.h"

#include "base/errors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool pathIsMissing(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    // Only ENOENT counts as missing; a path that cannot be examined, say for EACCES, counts as
    // present.
    return ::stat(name.constData(), &info) != 0 && errno == ENOENT;
}

void createNewFile(const QString& path, int mode)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the call fail on an existing path, so no earlier content is touched.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
    ::close(fd);
}

void makeOwnerOnlyFolder(const QString& folder)
{
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
}

void restrictFolderToOwner(const QString& folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}
