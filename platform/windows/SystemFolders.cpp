#include "platform/SystemFolders.h"

#include "platform/windows/WideNames.h"

#include <QProcessEnvironment>
#include <windows.h>

// By where the open folder is now, as the system names it: Windows' own folders are known by
// their paths, and the comparison is Windows' own (either slash, any case).
bool isSystemFolder(const Folder& folder)
{
    QString path = QString::fromStdWString(currentPathOf(folder));
    if (path.startsWith(QLatin1String("\\\\?\\")) && !path.startsWith(QLatin1String("\\\\?\\UNC\\")))
        path.remove(0, 4);
    return !path.isEmpty() && liesInWindowsFolder(path, windowsSystemFolders(QProcessEnvironment::systemEnvironment()));
}
