#include "platform/FolderNameRules.h"

#include "platform/windows/WideNames.h"

#include <windows.h>

#ifndef FILE_CS_FLAG_CASE_SENSITIVE_DIR
#define FILE_CS_FLAG_CASE_SENSITIVE_DIR 0x00000001 // older MinGW headers lack it
#endif

// Every file system Windows mounts compares names without regard to case by its own table
// (NTFS's upcase table, FAT's code page), takes up to 255 UTF-16 units in a name and refuses
// the characters Windows refuses. A folder NTFS was told to treat case-sensitively (for the
// Linux subsystem) is the one exception, asked of the folder itself.
FolderNameRules folderNameRules(const Folder& folder, const std::vector<QByteArrayView>&)
{
    FolderNameRules rules;
    rules.comparison = NameComparison::IgnoringCase;
    rules.longestNameUnits = 255;
    rules.longestNameBytes = 255 * 3; // the UTF-8 of 255 units
    rules.refused = RefusedNames::WindowsCharacters;
    FILE_CASE_SENSITIVE_INFO caseSensitive{};
    if (::GetFileInformationByHandleEx(handleOf(folder), FileCaseSensitiveInfo, &caseSensitive, sizeof caseSensitive)
        && (caseSensitive.Flags & FILE_CS_FLAG_CASE_SENSITIVE_DIR))
        rules.comparison = NameComparison::Exact;
    DWORD flags = 0;
    rules.readOnly = !folder.isOpen()
                     || (::GetVolumeInformationByHandleW(handleOf(folder), nullptr, 0, nullptr, nullptr, &flags,
                                                         nullptr, 0)
                         && (flags & FILE_READ_ONLY_VOLUME));
    return rules;
}
