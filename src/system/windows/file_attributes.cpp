#include "system/file_attributes.h"

#include "system/system_file.h"

#include <QByteArray>

#include <optional>

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

namespace {

HANDLE handle_of(const SystemFile &file)
{
    return reinterpret_cast<HANDLE>(file.native_handle());
}

// The security identifier of the file's owner.
std::optional<QByteArray> owner_of(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor)
        != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<QByteArray> id;
    if (owner && IsValidSid(owner))
        id = QByteArray(static_cast<const char *>(owner), static_cast<qsizetype>(GetLengthSid(owner)));
    LocalFree(descriptor);
    return id;
}

// The attributes a user sets on a file and that a new file does not have. Read-only never
// comes here: such a file is not replaced.
constexpr DWORD kept_flags =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

struct FileAttributes::Kept {
    std::optional<QByteArray> owner;
    DWORD flags = 0;
    bool complete = true;
};

FileAttributes FileAttributes::of(const SystemFile &file)
{
    auto attributes = std::make_shared<Kept>();
    attributes->owner = owner_of(handle_of(file));
    BY_HANDLE_FILE_INFORMATION found{};
    if (!GetFileInformationByHandle(handle_of(file), &found))
        attributes->complete = false;
    attributes->flags = found.dwFileAttributes & kept_flags;
    attributes->complete = attributes->complete && attributes->owner;
    FileAttributes result;
    result.kept = std::move(attributes);
    return result;
}

// Replacing the file gives the new one the old one's access list; its owner and attribute
// flags are given here, before a byte of the text.
bool FileAttributes::give_to(SystemFile &file) const
{
    if (!kept->complete)
        return false;
    const HANDLE created = handle_of(file);
    const std::optional<QByteArray> owner = owner_of(created);
    if (!owner)
        return false;
    if (*owner != *kept->owner) {
        // Only with the right to give files away, which users do not have: another user's
        // file is written in place.
        const HANDLE giving =
            ReOpenFile(created, WRITE_OWNER, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        if (giving == INVALID_HANDLE_VALUE)
            return false;
        QByteArray wanted = *kept->owner;
        const DWORD given = SetSecurityInfo(giving, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                            static_cast<PSID>(wanted.data()), nullptr, nullptr, nullptr);
        CloseHandle(giving);
        if (given != ERROR_SUCCESS || owner_of(created) != kept->owner)
            return false;
    }
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = kept->flags ? kept->flags : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(created, FileBasicInfo, &basic, sizeof basic);
}
