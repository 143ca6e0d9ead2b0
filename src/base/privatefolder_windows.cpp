#include "base/privatefolder.h"

#include <string>

#include <aclapi.h>
#include <windows.h>

// Windows has no group or other write bits: the folder is trusted when the current user owns it.
// Who else may write there is up to its access list, which the program leaves as Windows made it.
QString whyFolderNotPrivate(const QString& folder)
{
    const std::wstring name = folder.toStdWString();
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {};
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return QStringLiteral("belongs to another user");
    bool mine = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string buffer(size, '\0');
        if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
            mine = EqualSid(owner, user->User.Sid) != 0;
        }
        CloseHandle(token);
    }
    LocalFree(descriptor);
    if (!mine)
        return QStringLiteral("belongs to another user");
    return {};
}
