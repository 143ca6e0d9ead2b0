#include "base/textfile.h"

#include "base/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TextFile::~TextFile()
{
    // An abandoned file stays as far as it was written; errors can no longer be reported here.
    if (m_fd >= 0) {
        if (!m_buffer.isEmpty())
            (void)::write(m_fd, m_buffer.constData(), size_t(m_buffer.size()));
        ::close(m_fd);
    }
}

void TextFile::create(const QString& path, int mode)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
    // An existing file keeps its old mode through O_CREAT; set it so it ends as asked.
    // Devices and other special files are written to but never have their mode changed.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, mode_t(mode)) != 0) {
        const int err = errno;
        ::close(fd);
        throw EInOutError::fromErrno(err, EInOutError::Operation::Create);
    }
    m_fd = fd;
    m_toMemory = false;
    m_buffer.clear();
}

int TextFile::closeDescriptor(int fd)
{
    return ::close(fd);
}

void writeAllBytes(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError::fromErrno(errno, EInOutError::Operation::Write);
        }
        if (n == 0)
            throw EInOutError(101); // a write that stopped short
        data += n;
        left -= n;
    }
}

QByteArray readWholeFile(const QString& path, qint64 maxBytes, FollowLink follow)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow == FollowLink::No ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (errno == ELOOP && follow == FollowLink::No)
            throw EInOutError(ELOOP, QStringLiteral("A symbolic link, not followed"));
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Open);
    }
    const auto fail = [fd](const EInOutError& error) {
        ::close(fd);
        throw error;
    };
    struct stat info;
    if (::fstat(fd, &info) != 0)
        fail(EInOutError::fromErrno(errno, EInOutError::Operation::Read));
    if (S_ISDIR(info.st_mode))
        fail(EInOutError::fromErrno(EISDIR, EInOutError::Operation::Open));
    if (!S_ISREG(info.st_mode))
        fail(EInOutError(ENODEV, QStringLiteral("Not a regular file")));
    const auto tooLarge = [&] {
        fail(EInOutError(EFBIG, QStringLiteral("File too large (over %1 bytes)").arg(maxBytes)));
    };
    if (info.st_size > maxBytes)
        tooLarge();
    // Read into a buffer of the file's size and one byte more, for the read that meets the end;
    // a file that grows meanwhile is read on up to the limit.
    QByteArray content(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == content.size()) {
            if (size > maxBytes)
                tooLarge();
            content.resize(qMin<qint64>(2 * size, maxBytes + 1));
        }
        const ssize_t n = ::read(fd, content.data() + size, size_t(content.size() - size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(EInOutError::fromErrno(errno, EInOutError::Operation::Read));
        }
        if (n == 0)
            break;
        size += n;
    }
    if (size > maxBytes)
        tooLarge();
    ::close(fd);
    content.resize(size);
    return content;
}
