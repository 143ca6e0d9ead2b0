/*
 * Does the same work through Win32 calls, translating their error codes to errno values before
 * throwing.
 */
#include "base/privatefiles.h"

#include "base/errors.h"
#include "base/windowserrors.h"

#include <string>

#include <windows.h>

bool pathIsMissing(const QString& path)
{
    const std::wstring name = path.toStdWString();
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    // Any other error, such as denied access, does not prove that the path is free, so it yields
    // false.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void createNewFile(const QString& path, int mode)
{
    const std::wstring name = path.toStdWString();
    // Only the owner's write bit matters here: 0600 gives a normal file, 0400 a read-only one.
    const DWORD attributes = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    // CREATE_NEW fails when the name is taken.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw EInOutError::fromErrno(errnoFromWindows(GetLastError()), EInOutError::Operation::Create);
    CloseHandle(file);
}

void makeOwnerOnlyFolder(const QString& folder)
{
    const std::wstring name = folder.toStdWString();
    // A folder that exists already is no failure.
    if (!CreateDirectoryW(name.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw EInOutError::fromErrno(errnoFromWindows(GetLastError()), EInOutError::Operation::Create);
}

void restrictFolderToOwner(const QString&)
{
    // The folder keeps the access list it inherited; see privatefiles.h.
}
