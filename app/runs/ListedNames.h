#pragma once

#include "app/runs/LineSource.h"
#include "platform/EntryNames.h"
#include "platform/ShownNames.h"

// The names a listing hands out, in order: the list draws its lines from them, and a
// rename of the same folder and extension may take them over as its collection while the
// folder is proven unchanged, instead of reading a large folder a second time.
class ListedNames : public LineSource {
public:
    QString line(std::size_t index) const override
    {
        return index < names.size() ? shownName(names[index]) : QString();
    }

    EntryNames names;
};
