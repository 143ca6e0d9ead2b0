/*
 * Maps Win32 error codes to errno values in a single stateless switch. Several codes share one
 * errno, so the exact Win32 cause cannot be recovered from the result.
 */
#pragma once

#include <cerrno>

#include <windows.h>

// The errno a Win32 failure means, so an EInOutError reads the same as on other systems.
inline int errnoFromWindows(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    default:
        // Any code not listed above ends here, ERROR_SUCCESS included, so call this only once
        // something has failed.
        return EIO;
    }
}
