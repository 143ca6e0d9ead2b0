#include "textfile.h"

#include "errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qsizetype kFlushAt = 64 * 1024;
}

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

void TextFile::writeLine(const QByteArray& line)
{
    m_buffer.append(line);
    m_buffer.append("\r\n", 2);
    if (!m_toMemory && m_buffer.size() >= kFlushAt)
        flush();
}

void TextFile::writeRaw(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    if (!m_toMemory && m_buffer.size() >= kFlushAt)
        flush();
}

void TextFile::flush()
{
    const char* data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            m_buffer.clear();
            throw EInOutError::fromErrno(err, EInOutError::Operation::Write);
        }
        if (n == 0) {
            m_buffer.clear();
            throw EInOutError(101); // a write that stopped short
        }
        data += n;
        left -= n;
    }
    m_buffer.clear();
}

void TextFile::close()
{
    if (m_toMemory || m_fd < 0)
        return;
    const int fd = m_fd;
    try {
        flush();
    } catch (...) {
        m_fd = -1;
        ::close(fd);
        throw;
    }
    m_fd = -1;
    if (::close(fd) != 0)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Close);
}

QByteArray readWholeFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Open);
    QByteArray content;
    // Room for the whole file at once, so a large draft is not copied each time it grows.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        content.reserve(qsizetype(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw EInOutError::fromErrno(err, EInOutError::Operation::Read);
        }
        if (n == 0)
            break;
        content.append(chunk, n);
    }
    ::close(fd);
    return content;
}
