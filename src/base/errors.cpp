#include "base/errors.h"

#include <cerrno>

namespace {

QString ioErrorText(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("File not found");
    case 3:
        return QStringLiteral("Invalid filename");
    case 4:
        return QStringLiteral("Too many open files");
    case 5:
        return QStringLiteral("File access denied");
    case 100:
        return QStringLiteral("Read beyond end of file");
    case 101:
        return QStringLiteral("Disk full");
    case 106:
        return QStringLiteral("Invalid numeric input");
    default:
        return QStringLiteral("I/O error %1").arg(code);
    }
}

} // namespace

EInOutError::EInOutError(int code) : OrvaneError(ioErrorText(code)), m_code(code) {}

EInOutError EInOutError::fromErrno(int err, Operation op)
{
    switch (err) {
    case ENOENT:
        // A file that is not there when read; a folder that is not there when a file is made in it.
        return EInOutError(op == Operation::Open || op == Operation::Read ? 2 : 3);
    case ENOTDIR:
    case ENAMETOOLONG:
        return EInOutError(3);
    case EMFILE:
    case ENFILE:
        return EInOutError(4);
    case EACCES:
    case EPERM:
    case EISDIR: // a folder where a file should be is refused, as a locked file would be
        return EInOutError(5);
    case EROFS: // denied all the same, but no permission would help
        return EInOutError(5, QStringLiteral("File access denied (read-only file system)"));
    case ENOSPC:
#ifdef EDQUOT // Windows has no disk quotas of this kind
    case EDQUOT:
#endif
        return EInOutError(101);
    case EFBIG: // past the file size limit (ulimit -f), or the file system's largest file
        return EInOutError(EFBIG, QStringLiteral("File too large"));
    default:
        // Its own text: an errno such as EIO (5) is not the program's error number 5.
        return EInOutError(err, QStringLiteral("I/O error %1").arg(err));
    }
}
