#pragma once

#include "platform/Folder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>
#include <windows.h>

// The Windows side works on UTF-16 names and HANDLEs. The program's names are bytes: a
// name's UTF-8, a lone surrogate (which NTFS allows in a name) written as WTF-8 writes it, so
// that every name the folder gives comes back to the very same UTF-16.
QByteArray bytesOfWideName(const wchar_t* name, std::size_t length);
// The UTF-16 of a bare entry name; nothing for bytes no name gives, and for a name with a
// separator ('\\' or '/'), a NUL, or "." or "..".
std::optional<std::wstring> wideNameOf(QByteArrayView name);
// A path the program holds (separators '/' or '\\') as the wide calls take it.
std::wstring widePathOf(const QString& path);

inline HANDLE handleOf(const Folder& folder)
{
    return reinterpret_cast<HANDLE>(folder.native());
}
inline HANDLE handleOf(const SystemHandle& handle)
{
    return reinterpret_cast<HANDLE>(handle.native());
}
inline SystemHandle owning(HANDLE handle)
{
    return SystemHandle(reinterpret_cast<SystemHandle::Native>(handle));
}

// Where the open folder is now, as the system names it ("\\?\C:\Photos"); empty when the
// system cannot say.
std::wstring currentPathOf(const Folder& folder);
// The path of the entry `name` in the open folder as it is now; nothing when the name is not
// a bare name or the folder's path is unknown.
std::optional<std::wstring> entryPathIn(const Folder& folder, QByteArrayView name);

// What the system knows of an open handle's file: its volume, index and times.
std::optional<BY_HANDLE_FILE_INFORMATION> fileInformation(HANDLE handle);
// Opens the entry itself (a link or junction is not followed) only to look at it.
SystemHandle openToLookAt(const std::wstring& path);
// What the system knows of the entry `name` of the open folder (a link itself).
std::optional<BY_HANDLE_FILE_INFORMATION> entryInformation(const Folder& folder, QByteArrayView name);

// A time of the system's (100-nanosecond ticks since 1601) as seconds and nanoseconds since
// 1970, as the program keeps times.
quint64 ticksOf(const FILETIME& time);
void unixTimeOf(quint64 ticks, qint64& seconds, quint32& nanoseconds);
