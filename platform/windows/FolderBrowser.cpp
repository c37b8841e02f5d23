// The shell's folder browser, as the program was designed on it: the folder tree under the
// desktop with the title line above it and a status line, the current folder selected as it
// opens. Wide calls throughout, so that every folder name survives.
#include "platform/dialogs/FolderBrowser.h"

#include <QWidget>
#include <memory>
#include <shlobj.h>
#include <string>
#include <windows.h>

namespace {

const wchar_t* wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// The shell's own allocations, handed back to it.
struct ItemListRelease {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListRelease>;

// COM for this thread while the browser is open; Qt's windows have usually set it up already.
class ComApartment {
public:
    ComApartment() : owned_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment()
    {
        if (owned_)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool owned_;
};

// The folder the desktop folder parses `path` into; nothing when it names none.
ItemList parsedFolder(const QString& path)
{
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)))
        return nullptr;
    std::wstring name(wide(path), size_t(path.size()));
    ITEMIDLIST* list = nullptr;
    desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &list, nullptr);
    desktop->Release();
    return ItemList(list);
}

// The file-system path of a chosen item, of any length; empty for a virtual folder.
QString pathOf(const ITEMIDLIST* list)
{
    std::wstring path(32768, L'\0');
    if (!SHGetPathFromIDListEx(list, path.data(), DWORD(path.size()), GPFIDL_DEFAULT))
        return {};
    return QString::fromWCharArray(path.c_str());
}

// The folder to select as the browser opens: as the desktop parsed it, or, where that parse
// failed, as its path, for the browser to parse itself once its tree stands.
struct InitialFolder {
    const ITEMIDLIST* parsed = nullptr;
    const wchar_t* path = nullptr;
};

// Selects the initial folder once the browser has made its tree.
int CALLBACK selectInitialFolder(HWND browser, UINT message, LPARAM, LPARAM data)
{
    const auto* initial = reinterpret_cast<const InitialFolder*>(data);
    if (message != BFFM_INITIALIZED || !initial)
        return 0;
    if (initial->parsed)
        SendMessageW(browser, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(initial->parsed));
    else
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(initial->path));
    return 0;
}

} // namespace

std::optional<QString> browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder)
{
    const ComApartment apartment;
    const ItemList parsed = parsedFolder(initialFolder);
    const InitialFolder initial{parsed.get(), wide(initialFolder)};
    wchar_t displayName[MAX_PATH + 1] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = wide(title);
    info.ulFlags = BIF_STATUSTEXT;
    info.lpfn = selectInitialFolder;
    info.lParam = reinterpret_cast<LPARAM>(&initial);
    const ItemList chosen(SHBrowseForFolderW(&info));
    if (!chosen)
        return std::nullopt;
    const QString path = pathOf(chosen.get());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
