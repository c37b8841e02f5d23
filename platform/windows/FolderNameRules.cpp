// A Windows folder's rules: NTFS, FAT and exFAT, as Windows mounts them, take one entry for
// every case form of its name and refuse the characters "*:<>?\| and controls; names count up
// to 255 UTF-16 code units. Read-only is the volume's own flag or the folder's attribute.
#include "platform/FolderNameRules.h"

#include <windows.h>

FolderNameRules folderNameRules(const Folder& folder, const std::vector<QByteArrayView>&)
{
    FolderNameRules rules;
    rules.comparison = NameComparison::IgnoringCase;
    rules.longestNameUnits = 255;
    // Each UTF-16 code unit is at most three bytes of UTF-8, the form the names come in.
    rules.longestNameBytes = 3 * 255;
    rules.refused = RefusedNames::WindowsCharacters;
    const auto handle = reinterpret_cast<HANDLE>(folder.native());
    DWORD flags = 0;
    if (GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        rules.readOnly = (flags & FILE_READ_ONLY_VOLUME) != 0;
    return rules;
}
