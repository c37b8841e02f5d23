/*
 * Prepares and steps through a preview with yields in between, keeping hold of its steps so that a
 * newcomer can have them abandoned.
 */
#include "app/runs/PreviewInList.h"

#include "app/runs/StepLoop.h"

#include <QScopeGuard>
#include <utility>

bool PreviewInList::preview(RunHost& host, PreviewingSteps& steps, const std::function<bool()>& superseded)
{
    underWay_ = &steps;
    const auto stillCurrent = qScopeGuard([this, &steps] {
        // After a newer preview began inside a yield, the pointer is that one's and is left alone.
        if (underWay_ == &steps)
            underWay_ = nullptr;
    });
    steps.prepare(host);
    while (steps.prepareMore()) {
        host.yieldToEventLoop();
        if (superseded())
            return false;
    }
    return stepThrough(
        host, steps, [&superseded] { return superseded() ? Continuation::Stop : Continuation::Live; }, [] {});
}

void PreviewInList::abandon()
{
    if (PreviewingSteps* superseded = std::exchange(underWay_, nullptr))
        superseded->abandon();
}
