#include "base/atomicfile.h"

#include "base/errors.h"
#include "base/windowserrors.h"

#include <QRandomGenerator>

#include <cerrno>
#include <string>

#include <windows.h>

// Windows has no owner, group and other bits: `mode` only says whether the file may be written.

namespace {

[[noreturn]] void throwLastError(EInOutError::Operation op)
{
    throw EInOutError::fromErrno(errnoFromWindows(GetLastError()), op);
}

void writeAll(HANDLE file, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD n = 0;
        if (!WriteFile(file, data, DWORD(qMin<qsizetype>(left, 1 << 30)), &n, nullptr))
            throwLastError(EInOutError::Operation::Write);
        if (n == 0)
            throw EInOutError(101); // a write that stopped short
        data += n;
        left -= n;
    }
}

HANDLE openTemporary(const QString& path, int mode, std::wstring& name)
{
    // CREATE_NEW refuses a name that exists, a planted link included; another name is then tried.
    const DWORD attributes = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint64 random = QRandomGenerator::system()->generate64();
        name = (path + QLatin1Char('.') + QString::number(random, 16) + QStringLiteral(".tmp")).toStdWString();
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// A character device (NUL, a console) or a pipe at the path is written into as it stands; a folder
// is refused. With SpecialFiles::WrittenIn a link at the path is looked at itself, not through, and
// is then replaced. False when the path holds a regular file, a link, or nothing.
bool writeIntoSpecialFile(const QString& path, const QByteArray& bytes, SpecialFiles special)
{
    const std::wstring name = path.toStdWString();
    const DWORD link = special == SpecialFiles::WrittenIn ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    const HANDLE probe = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | link, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(probe);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool isFolder = type == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &info) &&
                          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                          !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    CloseHandle(probe);
    if (isFolder)
        throw EInOutError(EINVAL, QStringLiteral("Not a regular file: nothing was written"));
    if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE)
        return false;
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throwLastError(EInOutError::Operation::Open);
    try {
        writeAll(file, bytes);
    } catch (...) {
        CloseHandle(file);
        throw;
    }
    CloseHandle(file);
    return true;
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes, int mode, SpecialFiles special)
{
    if (writeIntoSpecialFile(path, bytes, special))
        return;
    std::wstring temporary;
    const HANDLE file = openTemporary(path, mode, temporary);
    if (file == INVALID_HANDLE_VALUE)
        throwLastError(EInOutError::Operation::Create);
    try {
        writeAll(file, bytes);
        if (!FlushFileBuffers(file))
            throwLastError(EInOutError::Operation::Write);
    } catch (...) {
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        throw;
    }
    if (!CloseHandle(file)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        throw EInOutError::fromErrno(errnoFromWindows(error), EInOutError::Operation::Close);
    }
    // The write-through rename reaches the disk before it returns; there is no folder to flush.
    const std::wstring target = path.toStdWString();
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        throw EInOutError::fromErrno(errnoFromWindows(error), EInOutError::Operation::Write);
    }
}
