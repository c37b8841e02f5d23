// Windows' own folders are its Windows folder and its Program Files folders, as its
// environment names them; a folder is one of them, or inside one, by its final path (links
// and junctions resolved by the system).
#include "platform/SystemFolders.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <string>
#include <windows.h>

namespace {

bool liesInSystemFolder(const QString& path)
{
    return !path.isEmpty()
           && liesInWindowsFolder(path, windowsSystemFolders(QProcessEnvironment::systemEnvironment()));
}

// The folder's path as the system resolves it, without the \\?\ that marks a long path.
QString finalPath(const Folder& folder)
{
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(folder.native()), path.data(),
                                                   DWORD(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= path.size())
        return {};
    QString text = QString::fromWCharArray(path.c_str(), int(length));
    if (text.startsWith(QLatin1String("\\\\?\\UNC\\")))
        text = QLatin1String("\\\\") + text.mid(8);
    else if (text.startsWith(QLatin1String("\\\\?\\")))
        text = text.mid(4);
    return text;
}

} // namespace

bool isSystemFolder(const Folder& folder)
{
    return folder.isOpen() && liesInSystemFolder(finalPath(folder));
}

bool isSystemFolder(const QString& path)
{
    return liesInSystemFolder(QFileInfo(path).canonicalFilePath());
}
