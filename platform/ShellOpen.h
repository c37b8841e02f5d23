#pragma once

#include <QString>
#include <qwindowdefs.h>

// Opens an address (a web page, a folder) with the program the user's desktop has for it,
// in front of the window `owner` where one is given. False when nothing could open it.
bool openAddress(const QString& address, WId owner = 0);
