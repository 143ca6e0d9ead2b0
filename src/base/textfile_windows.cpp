#include "base/textfile.h"

#include "base/errors.h"
#include "base/windowserrors.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// Descriptors are the C runtime's, opened in binary mode so CR LF is written as it stands. Windows
// has no owner, group and other bits: `mode` only says whether the file may be written, and the
// file gets the folder's access list.

TextFile::~TextFile()
{
    // An abandoned file stays as far as it was written; errors can no longer be reported here.
    if (m_fd >= 0) {
        if (!m_buffer.isEmpty())
            (void)::_write(m_fd, m_buffer.constData(), unsigned(m_buffer.size()));
        ::_close(m_fd);
    }
}

void TextFile::create(const QString& path, int mode)
{
    const std::wstring name = path.toStdWString();
    const int permission = (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    const int fd = ::_wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, permission);
    if (fd < 0)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
    m_fd = fd;
    m_toMemory = false;
    m_buffer.clear();
}

int TextFile::closeDescriptor(int fd)
{
    return ::_close(fd);
}

void writeAllBytes(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const unsigned chunk = unsigned(qMin<qsizetype>(left, 1 << 30));
        const int n = ::_write(fd, data, chunk);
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
    const std::wstring name = path.toStdWString();
    // Backup semantics let a folder be opened, so it is refused as a folder; with
    // FILE_FLAG_OPEN_REPARSE_POINT a link (or junction) is opened itself and then refused.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow == FollowLink::No ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw EInOutError::fromErrno(errnoFromWindows(GetLastError()), EInOutError::Operation::Open);
    const auto fail = [file](const EInOutError& error) {
        CloseHandle(file);
        throw error;
    };
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        fail(EInOutError::fromErrno(errnoFromWindows(GetLastError()), EInOutError::Operation::Read));
    if (follow == FollowLink::No && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        fail(EInOutError(ELOOP, QStringLiteral("A symbolic link, not followed")));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        fail(EInOutError::fromErrno(EISDIR, EInOutError::Operation::Open));
    if (GetFileType(file) != FILE_TYPE_DISK)
        fail(EInOutError(ENODEV, QStringLiteral("Not a regular file")));
    const auto tooLarge = [&] {
        fail(EInOutError(EFBIG, QStringLiteral("File too large (over %1 bytes)").arg(maxBytes)));
    };
    const qint64 fileSize = (qint64(info.nFileSizeHigh) << 32) | qint64(info.nFileSizeLow);
    if (fileSize > maxBytes)
        tooLarge();
    // Read into a buffer of the file's size and one byte more, for the read that meets the end;
    // a file that grows meanwhile is read on up to the limit.
    QByteArray content(qsizetype(fileSize) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == content.size()) {
            if (size > maxBytes)
                tooLarge();
            content.resize(qMin<qint64>(2 * size, maxBytes + 1));
        }
        DWORD n = 0;
        const DWORD want = DWORD(qMin<qsizetype>(content.size() - size, 1 << 30));
        if (!ReadFile(file, content.data() + size, want, &n, nullptr))
            fail(EInOutError::fromErrno(errnoFromWindows(GetLastError()), EInOutError::Operation::Read));
        if (n == 0)
            break;
        size += n;
    }
    if (size > maxBytes)
        tooLarge();
    CloseHandle(file);
    content.resize(size);
    return content;
}
