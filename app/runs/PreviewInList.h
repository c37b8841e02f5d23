#pragma once

#include <functional>

class PreviewingSteps;
class RunHost;

// The preview in the list: the one under way, which whatever takes the list next supersedes.
class PreviewInList {
public:
    // Yielding as a listing does: the preparation a little at a time, a line per entry and
    // the summary; `superseded` is asked after every yield and stops it. True when it went
    // to its end.
    bool preview(RunHost& host, PreviewingSteps& steps, const std::function<bool()>& superseded);
    // The preview under way, superseded, lets go of its folder and its names at once,
    // though it returns only when the newcomer, which runs inside its yield, has.
    void abandon();

private:
    PreviewingSteps* underWay_ = nullptr; // owned by its caller
};
