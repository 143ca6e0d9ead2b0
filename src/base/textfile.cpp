/*
 * Collects output in a buffer that goes to the descriptor at 64 KiB or on close, and stays in
 * memory when no file was created.
 */
#include "base/textfile.h"

#include "base/errors.h"

#include <cerrno>

namespace {
constexpr qsizetype kFlushAt = 64 * 1024;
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
    // The buffer is emptied whether or not the write succeeds.
    try {
        writeAllBytes(m_fd, m_buffer);
    } catch (...) {
        m_buffer.clear();
        throw;
    }
    m_buffer.clear();
}

void TextFile::close()
{
    if (m_toMemory || m_fd < 0)
        return;
    // m_fd is reset on both paths before the descriptor is closed, so neither a second close() nor
    // the destructor closes it again.
    const int fd = m_fd;
    try {
        flush();
    } catch (...) {
        m_fd = -1;
        closeDescriptor(fd);
        throw;
    }
    m_fd = -1;
    if (closeDescriptor(fd) != 0)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Close);
}
