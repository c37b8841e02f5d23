#include "platform/Folder.h"

#include "platform/windows/WideNames.h"

#include <windows.h>

namespace {

bool isDirectory(HANDLE handle)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = fileInformation(handle);
    return info && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool sameFile(HANDLE a, HANDLE b)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> first = fileInformation(a);
    const std::optional<BY_HANDLE_FILE_INFORMATION> second = fileInformation(b);
    return first && second && first->dwVolumeSerialNumber == second->dwVolumeSerialNumber
           && first->nFileIndexHigh == second->nFileIndexHigh && first->nFileIndexLow == second->nFileIndexLow;
}

} // namespace

Folder Folder::open(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return Folder();
    // Reading its attributes is all the handle is for: a folder that cannot be listed still
    // opens. It may be renamed or removed while it is open, as on Linux.
    const HANDLE handle = ::CreateFileW(widePathOf(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    SystemHandle owned = owning(handle);
    if (!owned.valid() || !isDirectory(handle))
        return Folder();
    return Folder(std::move(owned));
}

Folder Folder::adopt(SystemHandle handle)
{
    return Folder(std::move(handle));
}

bool Folder::isRoot() const
{
    std::wstring path = currentPathOf(*this);
    // "\\?\C:\" for a drive's root, "\\?\UNC\server\share" for a share's.
    constexpr std::wstring_view Local = L"\\\\?\\";
    constexpr std::wstring_view Share = L"\\\\?\\UNC\\";
    if (path.empty())
        return false;
    if (path.back() == L'\\')
        path.pop_back();
    if (std::wstring_view(path).substr(0, Share.size()) == Share) {
        const std::wstring_view rest = std::wstring_view(path).substr(Share.size());
        const std::size_t server = rest.find(L'\\');
        return server != std::wstring_view::npos && rest.find(L'\\', server + 1) == std::wstring_view::npos;
    }
    if (std::wstring_view(path).substr(0, Local.size()) == Local)
        path.erase(0, Local.size());
    return path.size() == 2 && path[1] == L':';
}

bool Folder::isNamedBy(const QString& path) const
{
    const Folder named = Folder::open(path);
    return isOpen() && named.isOpen() && sameFile(handleOf(*this), handleOf(named));
}

Folder Folder::another() const
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!isOpen()
        || !::DuplicateHandle(::GetCurrentProcess(), handleOf(*this), ::GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS))
        return Folder();
    return Folder(owning(copy));
}

QString Folder::pathWhileOpen() const
{
    // Windows has no name that follows a folder wherever it moves; Qt watches names as they
    // are, all of which it can decode here.
    return {};
}

bool isExistingDirectory(const QString& path)
{
    return Folder::open(path).isOpen();
}

bool entryExists(const QString& path)
{
    return !path.isEmpty() && !path.contains(QChar(0))
           && ::GetFileAttributesW(widePathOf(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<QString> pathOfDecodedPath(const QString& decoded)
{
    // Qt decodes Windows' UTF-16 names without loss: the text is the path.
    return decoded;
}
