/*
 * Lists a folder's entries one at a time through a Windows search on its current path. The
 * constructor opens the search, which already yields the first entry; next() hands that one out
 * before asking for more, and skips "." and "..". Once the search ends or breaks off, its handle
 * is closed and next() keeps returning false, so failed() tells a complete listing from a partial
 * one.
 */
#include "platform/FolderReading.h"

#include "platform/windows/WideNames.h"

#include <windows.h>

struct FolderReading::State {
    HANDLE search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool haveFound = false; // the first entry, found as the search opened
    bool opened = false;
    bool failed = false;
    QByteArray name;

    ~State()
    {
        if (search != INVALID_HANDLE_VALUE)
            ::FindClose(search);
    }
    void end(bool brokeOff)
    {
        failed = failed || brokeOff;
        if (search != INVALID_HANDLE_VALUE)
            ::FindClose(search);
        search = INVALID_HANDLE_VALUE;
        haveFound = false;
    }
};

FolderReading::FolderReading(const Folder& folder) : state_(std::make_unique<State>())
{
    State& s = *state_;
    std::wstring pattern = currentPathOf(folder);
    if (pattern.empty()) {
        s.failed = true;
        return;
    }
    if (pattern.back() != L'\\')
        pattern.push_back(L'\\');
    pattern.push_back(L'*');
    // The basic information leaves out the 8.3 names, which the program never shows.
    s.search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &s.found, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
    if (s.search == INVALID_HANDLE_VALUE) {
        // A folder with no entry at all (a drive's root may lack "." and "..") lists nothing.
        const DWORD error = ::GetLastError();
        s.opened = error == ERROR_FILE_NOT_FOUND;
        s.failed = !s.opened;
        return;
    }
    s.opened = true;
    s.haveFound = true;
}

FolderReading::~FolderReading() = default;

bool FolderReading::isOpen() const
{
    return state_->opened;
}

bool FolderReading::failed() const
{
    return state_->failed;
}

bool FolderReading::next(QByteArrayView& name, std::uint64_t& fileNumber)
{
    State& s = *state_;
    for (;;) {
        if (s.search == INVALID_HANDLE_VALUE)
            return false;
        if (!s.haveFound && !::FindNextFileW(s.search, &s.found)) {
            // The error is read as the argument, before end() calls FindClose, which could
            // overwrite it.
            s.end(::GetLastError() != ERROR_NO_MORE_FILES);
            return false;
        }
        s.haveFound = false;
        const wchar_t* wide = s.found.cFileName;
        if ((wide[0] == L'.' && wide[1] == 0) || (wide[0] == L'.' && wide[1] == L'.' && wide[2] == 0))
            continue;
        s.name = bytesOfWideName(wide, std::wcslen(wide));
        // The view points into the state's buffer: it holds only until the next call or the
        // reader's destruction.
        name = s.name;
        fileNumber = 0; // a search gives no file index
        return true;
    }
}
