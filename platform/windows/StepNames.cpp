#include "platform/StepNames.h"

#include "platform/windows/WideNames.h"

#include <windows.h>

bool isFreeName(const Folder& folder, const QByteArray& name)
{
    const std::optional<std::wstring> path = entryPathIn(folder, name);
    if (!path || ::GetFileAttributesW(path->c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// No step that needs these is recorded on Windows (a rename is one call there): a record
// asking for one is not this program's, and nothing is done for it.
Removal removeNameOf(const Folder&, const QByteArray&, const EntryProof&, const QByteArray&)
{
    return Removal::Failed;
}

bool removeAsideName(const Folder&, const QByteArray&, const EntryProof&)
{
    return false;
}

bool putBackAsideName(const Folder&, const QByteArray&, const QByteArray&, const EntryProof&)
{
    return false;
}
