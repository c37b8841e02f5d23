/*
 * Times the stretches between turns of the event loop, keeping the first apart from the later
 * ones. start() clears the figures and connects the dispatcher's signals to turn(), which measures
 * from the turn before; stop() calls turn() once more so that the last stretch counts.
 */
#include "bench/EventLoopGapMeter.h"

#include "bench/SystemCallClock.h"

#include <QAbstractEventDispatcher>
#include <algorithm>

EventLoopGapMeter::EventLoopGapMeter(QObject* parent) : QObject(parent)
{
}

void EventLoopGapMeter::start()
{
    maxGap_ = firstGap_ = maxLaterGap_ = maxLaterProgramStall_ = {};
    systemCallNsAtLastTurn_ = SystemCallClock::totalNs();
    turns_ = 0;
    last_ = Clock::now();
    // This is the calling thread's dispatcher, so start() must run on the thread to be measured.
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    awake_ = connect(dispatcher, &QAbstractEventDispatcher::awake, this, &EventLoopGapMeter::turn);
    aboutToBlock_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &EventLoopGapMeter::turn);
}

void EventLoopGapMeter::stop()
{
    turn();
    disconnect(awake_);
    disconnect(aboutToBlock_);
}

void EventLoopGapMeter::turn()
{
    const Clock::time_point now = Clock::now();
    const Clock::duration gap = now - last_;
    last_ = now;
    const long long systemCallNs = SystemCallClock::totalNs();
    const Clock::duration inSystemCalls = std::chrono::nanoseconds(systemCallNs - systemCallNsAtLastTurn_);
    systemCallNsAtLastTurn_ = systemCallNs;
    maxGap_ = std::max(maxGap_, gap);
    if (turns_ == 0)
        firstGap_ = gap;
    else {
        maxLaterGap_ = std::max(maxLaterGap_, gap);
        // A 30 ms gap with 12 ms of timed system calls counts as 18 ms.
        maxLaterProgramStall_ = std::max(maxLaterProgramStall_, gap - inSystemCalls);
    }
    ++turns_;
}
