#pragma once

#include "Settings.h"

// One renaming loop, a rename or an undo: RenameInProgress is set for its life, and the
// window counts it as active until it returns, even after a cancel has cleared the flag
// and the loop is only writing its remaining Skip lines.
class RenameRun {
public:
    explicit RenameRun(int& active) : active_(active)
    {
        RenameInProgress = true;
        ++active_;
    }
    ~RenameRun()
    {
        RenameInProgress = false;
        --active_;
    }
    RenameRun(const RenameRun&) = delete;
    RenameRun& operator=(const RenameRun&) = delete;

private:
    int& active_;
};
