#include "system/save_target.h"

#include "system/system_error.h"
#include "system/system_file.h"
#include "system/windows/wide_path.h"

#include <windows.h>

// A symbolic link or a junction is followed by the system itself, which says where it led.
// A link to nothing is refused: what it names cannot be asked of the system without it.
QByteArray SaveTarget::resolve(const QByteArray &path, int &code)
{
    FileStatus info;
    code = SystemFile::status_at(path, info);
    if (SystemError::is_missing(code))
        code = 0;
    if (code != 0 || info.kind != FileStatus::Kind::Link)
        return code == 0 ? path : QByteArray();
    const HANDLE file = CreateFileW(WidePath::of(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        code = static_cast<int>(GetLastError());
        return {};
    }
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            code = static_cast<int>(GetLastError());
        if (length == 0 || length < target.size()) {
            target.resize(length);
            break;
        }
        target.resize(length);
    }
    CloseHandle(file);
    return code == 0 ? WidePath::from(target) : QByteArray();
}
