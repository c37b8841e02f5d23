/*
 * Prepares and runs a caller's steps, yielding in between, and remembers them meanwhile so that
 * whatever comes next can make them let go.
 */
#include "app/runs/Foresight.h"

#include "app/runs/StepLoop.h"

#include <QScopeGuard>
#include <utility>

bool Foresight::foresee(RunHost& host, ForeseeingSteps& steps, const std::function<bool()>& superseded)
{
    underWay_ = &steps;
    // A newer call made inside a yield may have put its own steps here; those must stay when this
    // one returns.
    const auto stillCurrent = qScopeGuard([this, &steps] {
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

void Foresight::letGo()
{
    if (ForeseeingSteps* superseded = std::exchange(underWay_, nullptr))
        superseded->letGo();
}
