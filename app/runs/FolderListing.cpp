#include "app/runs/FolderListing.h"

#include "app/runs/ListingRead.h"
#include "app/runs/NameCollection.h"
#include "app/runs/RunHost.h"

std::optional<qint64> FolderListing::list(const QString& folder, const QString& extension,
                                          const std::function<bool()>& superseded)
{
    ListingRead* read = &names_.startListing(folder, extension);
    while (read->readMore()) {
        host_.yieldToEventLoop();
        if (superseded())
            return std::nullopt;
    }
    // The list shows the entries in the order they will be numbered: every name in order
    // first (dates read with a yield after each), then the lines.
    while (read->putInOrder()) {
        host_.yieldToEventLoop();
        if (superseded())
            return std::nullopt;
    }
    const std::size_t count = read->names()->size();
    for (std::size_t line = 0; line < count; ++line) {
        host_.yieldToEventLoop();
        if (superseded())
            return std::nullopt;
        host_.addDrawnLine(read->names(), line);
    }
    return static_cast<qint64>(count);
}
