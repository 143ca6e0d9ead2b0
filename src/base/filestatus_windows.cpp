#include "base/filestatus.h"

#include "base/errors.h"
#include "base/windowserrors.h"

#include <string>

#include <windows.h>

namespace {

// A link is opened itself (FILE_FLAG_OPEN_REPARSE_POINT), a folder too (backup semantics).
bool entryInformation(const QString& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& error)
{
    const std::wstring name = path.toStdWString();
    const HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    return ok;
}

quint64 joined(DWORD high, DWORD low)
{
    return (quint64(high) << 32) | quint64(low);
}

// 100 ns steps since 1601 to seconds since 1970.
qint64 unixSeconds(const FILETIME& time)
{
    return qint64(joined(time.dwHighDateTime, time.dwLowDateTime) / 10000000ULL) - 11644473600LL;
}

} // namespace

// Windows keeps no time of a change of anything but the content: the signature holds the file's
// attributes, whose change a rename or replacement also brings with a new file index.
QString fileSignature(const QString& path, std::optional<qint64>* modified)
{
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = ERROR_SUCCESS;
    if (!entryInformation(path, info, error))
        return QStringLiteral("-%1").arg(errnoFromWindows(error));
    if (modified)
        *modified = unixSeconds(info.ftLastWriteTime);
    return QStringLiteral("%1:%2:%3:%4:%5:%6")
        .arg(info.dwVolumeSerialNumber)
        .arg(joined(info.nFileIndexHigh, info.nFileIndexLow))
        .arg(info.dwFileAttributes)
        .arg(joined(info.nFileSizeHigh, info.nFileSizeLow))
        .arg(joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime))
        .arg(joined(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime));
}

bool entryExists(const QString& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = ERROR_SUCCESS;
    return entryInformation(path, info, error);
}

bool entryIsMissing(const QString& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = ERROR_SUCCESS;
    return !entryInformation(path, info, error) && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
}

// Windows names are UTF-16 and always come back from their text: `notEncoded` is never used.
QStringList subfolderNames(const QString& path, QChar)
{
    const std::wstring pattern = (path + QStringLiteral("/*")).toStdWString();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        throw EInOutError::fromErrno(errnoFromWindows(GetLastError()), EInOutError::Operation::Open);
    QStringList folders;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name.startsWith(QLatin1Char('.')))
            continue; // ".", "..", and hidden ones
        // A link to a folder counts when it leads to one.
        const std::wstring child = (path + QLatin1Char('/') + name).toStdWString();
        const DWORD attributes = GetFileAttributesW(child.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        folders.append(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return folders;
}
