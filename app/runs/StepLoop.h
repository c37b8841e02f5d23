#pragma once

#include "app/runs/RunHost.h"
#include "app/runs/RunSteps.h"

#include <memory>

// How a run goes on after a yield: live, cancelled (the steps change nothing more) or not
// at all.
enum class Continuation { Live, Cancelled, Stop };

// The loop every kind of run shares: for each entry a yield, then the step with its line;
// then the summary. After each yield `afterYield` says how the run goes on; false when it
// stopped. `beforeSummary` runs between the last entry and the summary.
template <typename AfterYield, typename BeforeSummary>
bool stepThrough(RunHost& host, RunSteps& steps, AfterYield afterYield, BeforeSummary beforeSummary)
{
    qint32 done = 0;
    qint32 skipped = 0;
    const qsizetype total = steps.count();
    const std::shared_ptr<const LineSource> lines = steps.lines();
    for (qsizetype i = 0; i < total; ++i) {
        host.yieldToEventLoop();
        const Continuation next = afterYield();
        if (next == Continuation::Stop)
            return false;
        const StepOutcome outcome = steps.step(i, next == Continuation::Live);
        ++(outcome.done ? done : skipped);
        if (lines)
            host.addDrawnLine(lines, static_cast<std::size_t>(i));
        else
            host.addLine(outcome.line);
    }
    beforeSummary();
    host.addLine(steps.summary(host.language(), done, skipped));
    return true;
}
