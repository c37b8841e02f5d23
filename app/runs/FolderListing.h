#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class NameCollection;
class RunHost;

// The window's listing: the folder's entries matching the extension, in the collection's
// order, read a run at a time with a yield after each run, so that a large folder never holds
// the window up before its first line, then a line each with a yield before it.
class FolderListing {
public:
    FolderListing(RunHost& host, NameCollection& names) : host_(host), names_(names) {}

    // The count, once every line is in; nothing once `superseded`, asked after every yield,
    // says a newer listing or a run has taken the list: nothing of this listing is touched
    // after that, though it returns only when the newcomer, which runs inside its yield, has.
    std::optional<qint64> list(const QString& folder, const QString& extension,
                               const std::function<bool()>& superseded);

private:
    RunHost& host_;
    NameCollection& names_;
};
