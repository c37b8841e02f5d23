#include "platform/NoReplaceRename.h"

#include "platform/windows/WideNames.h"

#include <windows.h>

namespace {

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The name the folder lists for the entry at `path`, as the file system keeps it.
std::optional<std::wstring> listedNameAt(const std::wstring& path)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    ::FindClose(search);
    return std::wstring(found.cFileName);
}

} // namespace

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses a target that exists, in one call:
// there is never a second step to record, so the journal is not used.
bool renameNoReplace(const Folder& folder, const QByteArray& from, const QByteArray& to, RenameJournal*)
{
    const std::optional<std::wstring> source = entryPathIn(folder, from);
    const std::optional<std::wstring> target = entryPathIn(folder, to);
    const std::optional<std::wstring> fromName = wideNameOf(from);
    const std::optional<std::wstring> toName = wideNameOf(to);
    if (!source || !target || !fromName || !toName)
        return false;
    if (!::MoveFileExW(source->c_str(), target->c_str(), 0))
        return false;
    // A change of case alone may be answered with success and leave the old case (Wine does):
    // it is done only when the folder lists the new name.
    if (*fromName != *toName && equalIgnoringCase(*fromName, *toName))
        return listedNameAt(*target) == *toName;
    return true;
}
