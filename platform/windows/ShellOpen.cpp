#include "platform/ShellOpen.h"

#include <windows.h>
#include <shellapi.h>

// The shell opens the address with its registered handler, as Explorer would.
bool openAddress(const QString& address, WId owner)
{
    const HINSTANCE result = ShellExecuteW(reinterpret_cast<HWND>(owner), L"open",
                                           reinterpret_cast<const wchar_t*>(address.utf16()), nullptr, nullptr,
                                           SW_SHOWNORMAL);
    // Above 32 is success; at or below, one of the shell's error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}
