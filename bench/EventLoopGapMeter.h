#pragma once

#include <QMetaObject>
#include <QObject>
#include <chrono>

// Measures how long the event loop goes without a turn, which is how long a click could
// wait: the thread's event dispatcher says at every turn (each processEvents, at any depth)
// that it is awake, or before a wait that it is about to block, and the meter keeps the
// longest interval between two such turns (the first one counted from start()). Time spent
// blocked counts as a gap; the handlers measured never wait.
class EventLoopGapMeter : public QObject {
    Q_OBJECT
public:
    explicit EventLoopGapMeter(QObject* parent = nullptr);

    void start();
    void stop();

    double maxGapMs() const { return toMs(maxGap_); }
    // The interval from start() to the first turn: the work a handler does before it first yields.
    double firstGapMs() const { return toMs(firstGap_); }
    // The longest interval after the first turn.
    double maxLaterGapMs() const { return toMs(maxLaterGap_); }
    // The longest interval after the first turn less the time spent in the timed system
    // calls within it (bench/SystemCallClock.h): what the program itself held the loop up for.
    double maxLaterProgramStallMs() const { return toMs(maxLaterProgramStall_); }
    long long turns() const { return turns_; }
    // The time since the last turn, while the meter runs.
    double sinceLastTurnMs() const { return toMs(Clock::now() - last_); }

private:
    using Clock = std::chrono::steady_clock;
    void turn();
    static double toMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    QMetaObject::Connection awake_;
    QMetaObject::Connection aboutToBlock_;
    Clock::time_point last_;
    Clock::duration maxGap_{};
    Clock::duration firstGap_{};
    Clock::duration maxLaterGap_{};
    Clock::duration maxLaterProgramStall_{};
    long long systemCallNsAtLastTurn_ = 0;
    long long turns_ = 0;
};
