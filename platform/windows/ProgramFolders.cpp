// The program's folders on Windows: its state under the user's local application data
// (%LOCALAPPDATA%\Corvale, which stays on this machine and never roams), no runtime folder
// (the locks there are the file system's own), and the folder of the program file.
#include "platform/ProgramFolders.h"

#include <QString>
#include <shlobj.h>
#include <string>
#include <windows.h>

namespace {

QString localAppData()
{
    wchar_t* path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    if (folder.isEmpty())
        folder = qEnvironmentVariable("LOCALAPPDATA");
    while (folder.size() > 3 && folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder;
}

std::wstring wide(const QByteArray& path)
{
    return QString::fromUtf8(path).toStdWString();
}

bool isPlainFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
           && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

QByteArray stateFolder()
{
    const QString base = localAppData();
    return base.isEmpty() ? QByteArray() : (base + QStringLiteral("\\Corvale")).toUtf8();
}

QByteArray runtimeFolder()
{
    return {};
}

// The user's local application data is the user's own by its access rights; a junction
// standing in for the folder is refused, as a symbolic link is elsewhere.
bool makeOwnFolder(const QByteArray& path)
{
    if (path.isEmpty() || path.contains('\0'))
        return false;
    const std::wstring folder = wide(path);
    for (size_t slash = folder.find(L'\\', 3); slash != std::wstring::npos; slash = folder.find(L'\\', slash + 1))
        CreateDirectoryW(folder.substr(0, slash).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    return isPlainFolder(folder);
}

QString programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Without the file name, and without the backslash unless the folder is a drive's root.
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos)
        return {};
    path.resize(slash == 2 && path[1] == L':' ? slash + 1 : slash);
    return QString::fromStdWString(path);
}
