#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

// The desktop's opener (xdg-open and its kin) has no owner window.
bool openAddress(const QString& address, WId)
{
    return QDesktopServices::openUrl(QUrl(address));
}
