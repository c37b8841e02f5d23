/*
 * Checks that an event loop under an EventLoopPollThrottle seldom asks the kernel while it yields,
 * yet still waits, wakes and serves descriptors, timers and posted events. A counting poll
 * function is put on glib's context first and the throttle is created after it, so the counters
 * see the polls that get past the throttle. One throttle lives through the whole run, and the
 * tests therefore compare counter differences, not totals. They drive the loop either by repeated
 * processEvents() calls, which never wait, or by exec(), which may.
 */
#include "platform/EventLoopPollThrottle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <glib.h>
#include <optional>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Beneath the throttle: every poll that reaches the kernel, and those of them that would not wait.
std::atomic<long long> kernelPolls{0};
std::atomic<long long> kernelPollsWithoutWait{0};
// The poll function found on the context before countingPoll replaced it. It must be set before
// the swap, since countingPoll calls it without a null check.
GPollFunc pollBeneath = nullptr;

gint countingPoll(GPollFD* descriptors, guint count, gint timeoutMs)
{
    ++kernelPolls;
    // A timeout of 0 makes poll return at once, which is what a yield asks for; a positive or
    // negative timeout may block and counts only in kernelPolls.
    if (timeoutMs == 0)
        ++kernelPollsWithoutWait;
    return pollBeneath(descriptors, count, timeoutMs);
}

// CPU time used by all threads of the process, in milliseconds: 1 s and 250,000,000 ns give 1000 +
// 250 = 1250. Time spent blocked in the kernel adds nothing, so a difference tells waiting from
// spinning.
double processCpuMs()
{
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

// What a listing or a run does: a yield after each entry, until `done` or the cap.
void yieldUntil(const std::function<bool()>& done, std::chrono::milliseconds cap = 5s)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is evaluated before each yield, so one with side effects can count yields.
    // Reaching the cap ends the loop silently; callers must check their own result afterwards.
    while (!done() && clock.elapsed() < cap.count())
        QCoreApplication::processEvents();
}

class Pipe {
public:
    Pipe() { QVERIFY(::pipe(ends_) == 0); }
    ~Pipe()
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    // A copy would close the same two descriptors a second time.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int readEnd() const { return ends_[0]; }
    bool write() const { return ::write(ends_[1], "x", 1) == 1; }

private:
    int ends_[2] = {-1, -1};
};

enum class Writer { TimerDuringYields, ThreadDuringYields, ThreadDuringWait };
enum class Wakeup { InvokeMethod, PostEvent };

} // namespace

class EventLoopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void yieldsSkipTheKernelSoonAfterARealPoll();
    void idleLoopBlocks();
    void readyDescriptorIsNoticed_data();
    void readyDescriptorIsNoticed();
    void otherThreadWakesAWaitingLoop_data();
    void otherThreadWakesAWaitingLoop();
    void timersFireDuringYields_data();
    void timersFireDuringYields();
    void modalBoxOpenedInsideAYieldRunsItsOwnLoop();

private:
    // Optional so that it can be built in initTestCase, after the counting function is in place,
    // and not together with the test object.
    std::optional<EventLoopPollThrottle> throttle_;
};

void EventLoopTest::initTestCase()
{
    // This returns a reference of our own, given back by the unref below once the poll function is
    // swapped.
    GMainContext* context = g_main_context_ref_thread_default();
    pollBeneath = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, &countingPoll);
    g_main_context_unref(context);
    throttle_.emplace();
}

void EventLoopTest::cleanupTestCase()
{
    throttle_.reset();
}

// The point of it: a run of yields asks the kernel only now and then.
void EventLoopTest::yieldsSkipTheKernelSoonAfterARealPoll()
{
    if (!throttle_->throttles())
        QSKIP("the event dispatcher is not glib's: there is no poll to spare");
    constexpr int yields = 20000;
    const long long before = kernelPollsWithoutWait;
    for (int i = 0; i < yields; ++i)
        QCoreApplication::processEvents();
    const long long real = kernelPollsWithoutWait - before;
    // For 20000 yields, fewer than 5000 may reach the kernel without waiting. At least one must,
    // or descriptors would go unseen for the whole run of yields.
    QVERIFY2(real < yields / 4, qPrintable(QString::number(real)));
    QVERIFY(real > 0);
}

// Right after a burst of yields, a loop with nothing to do waits in the kernel instead of spinning.
void EventLoopTest::idleLoopBlocks()
{
    for (int i = 0; i < 1000; ++i)
        QCoreApplication::processEvents();
    QEventLoop loop;
    QTimer::singleShot(500ms, &loop, &QEventLoop::quit);
    const double cpuBefore = processCpuMs();
    const long long pollsBefore = kernelPolls;
    loop.exec();
    const double cpuUsed = processCpuMs() - cpuBefore;
    // A loop spinning for the 500 ms would use about that much CPU time; a blocked one stays far
    // below 100 ms and needs only a few polls.
    QVERIFY2(cpuUsed < 100, qPrintable(QString::number(cpuUsed)));
    QVERIFY2(kernelPolls - pollsBefore < 50, qPrintable(QString::number(kernelPolls - pollsBefore)));
}

void EventLoopTest::readyDescriptorIsNoticed_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("written by a timer while the loop yields") << Writer::TimerDuringYields;
    QTest::newRow("written by another thread while the loop yields") << Writer::ThreadDuringYields;
    QTest::newRow("written by another thread while the loop waits") << Writer::ThreadDuringWait;
}

// A socket notifier (D-Bus, another toolkit's display connection) is served whether the loop
// yields or waits, and without waiting for some unrelated timeout.
void EventLoopTest::readyDescriptorIsNoticed()
{
    QFETCH(Writer, writer);
    const Pipe pipe;
    QSocketNotifier notifier(pipe.readEnd(), QSocketNotifier::Read);
    QElapsedTimer sinceWrite;
    std::atomic<bool> written{false};
    qint64 noticedAfterMs = -1;
    QEventLoop waiting;
    connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        noticedAfterMs = sinceWrite.elapsed();
        // The byte is never read, so the pipe stays readable and an enabled notifier would fire
        // again and again.
        notifier.setEnabled(false);
        waiting.quit();
    });
    const auto writeNow = [&] {
        // The clock starts before the write, so the handler cannot read it unstarted, even when
        // the write comes from the other thread.
        sinceWrite.start();
        written = pipe.write();
    };

    std::thread other;
    if (writer == Writer::TimerDuringYields)
        QTimer::singleShot(20ms, &notifier, writeNow);
    else
        other = std::thread([&] {
            std::this_thread::sleep_for(50ms);
            writeNow();
        });
    if (writer == Writer::ThreadDuringWait) {
        // Bounds the wait: if the descriptor is missed, the loop ends after 5 s with
        // noticedAfterMs still -1.
        QTimer::singleShot(5s, &waiting, &QEventLoop::quit);
        waiting.exec();
    } else {
        yieldUntil([&] { return noticedAfterMs >= 0; });
    }
    // Joined before any check, because a failed QVERIFY returns early and destroying a joinable
    // std::thread terminates the program. The notifier may also fire before `written` is stored,
    // so only the join makes it final.
    if (other.joinable())
        other.join();
    QVERIFY(written);
    QVERIFY2(noticedAfterMs >= 0, "never noticed");
    QVERIFY2(noticedAfterMs < 1000, qPrintable(QString::number(noticedAfterMs)));
}

void EventLoopTest::otherThreadWakesAWaitingLoop_data()
{
    QTest::addColumn<Wakeup>("wakeup");
    QTest::newRow("a queued call") << Wakeup::InvokeMethod;
    QTest::newRow("a posted event") << Wakeup::PostEvent;
}

void EventLoopTest::otherThreadWakesAWaitingLoop()
{
    QFETCH(Wakeup, wakeup);
    class Receiver : public QObject {
    public:
        std::function<void()> onEvent;

    protected:
        bool event(QEvent* event) override
        {
            // A queued invokeMethod arrives as a different event type and is carried out by
            // QObject::event; only the posted User event is handled here.
            if (event->type() != QEvent::User)
                return QObject::event(event);
            onEvent();
            return true;
        }
    } receiver;
    QEventLoop waiting;
    QElapsedTimer sinceSent;
    qint64 servedAfterMs = -1;
    receiver.onEvent = [&] {
        servedAfterMs = sinceSent.elapsed();
        waiting.quit();
    };
    QTimer::singleShot(5s, &waiting, &QEventLoop::quit);
    std::thread other([&] {
        std::this_thread::sleep_for(50ms);
        sinceSent.start();
        if (wakeup == Wakeup::InvokeMethod)
            QMetaObject::invokeMethod(
                &receiver, [&] { receiver.onEvent(); }, Qt::QueuedConnection);
        else
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    });
    waiting.exec();
    other.join();
    QVERIFY2(servedAfterMs >= 0, "never served");
    QVERIFY2(servedAfterMs < 1000, qPrintable(QString::number(servedAfterMs)));
}

void EventLoopTest::timersFireDuringYields_data()
{
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<Qt::TimerType>("type");
    QTest::newRow("zero interval") << 0 << Qt::CoarseTimer;
    QTest::newRow("zero interval, precise") << 0 << Qt::PreciseTimer;
    QTest::newRow("1 ms, precise") << 1 << Qt::PreciseTimer;
    QTest::newRow("5 ms") << 5 << Qt::CoarseTimer;
    QTest::newRow("20 ms") << 20 << Qt::CoarseTimer;
}

void EventLoopTest::timersFireDuringYields()
{
    QFETCH(int, intervalMs);
    QFETCH(Qt::TimerType, type);
    QTimer timer;
    timer.setInterval(intervalMs);
    timer.setTimerType(type);
    int fired = 0;
    connect(&timer, &QTimer::timeout, &timer, [&fired] { ++fired; });
    timer.start();
    yieldUntil([] { return false; }, 200ms);
    // Even the 20 ms timer has room for about ten timeouts in the 200 ms of yields, so three
    // leaves slack for a busy machine.
    QVERIFY2(fired >= 3, qPrintable(QString::number(fired)));
}

// A box opened by a handler that runs inside a yield (a click during a rename) waits in its
// own loop, serves what comes meanwhile, and hands back to the yielding loop once closed.
void EventLoopTest::modalBoxOpenedInsideAYieldRunsItsOwnLoop()
{
    const Pipe pipe;
    QSocketNotifier notifier(pipe.readEnd(), QSocketNotifier::Read);
    bool noticedWhileOpen = false;
    bool written = false;
    bool boxClosed = false;
    double boxCpuMs = -1;
    int result = -1;
    connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        noticedWhileOpen = !boxClosed;
        notifier.setEnabled(false);
    });
    QTimer::singleShot(10ms, &notifier, [&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Box"), QStringLiteral("Text"),
                        QMessageBox::Yes | QMessageBox::No);
        QTimer::singleShot(100ms, &box, [&] { written = pipe.write(); });
        QTimer::singleShot(600ms, &box, [&box] { box.done(QMessageBox::Yes); });
        const double cpuBefore = processCpuMs();
        // Runs a nested loop inside the processEvents() call of yieldUntil, which gets control
        // back only when the box closes. The write falls 100 ms into it, the closing at 600 ms.
        result = box.exec();
        boxCpuMs = processCpuMs() - cpuBefore;
        boxClosed = true;
    });
    int yieldsAfter = 0;
    // Counting starts once the box is closed: the condition turns true at its 101st evaluation,
    // after 100 further yields of the outer loop.
    yieldUntil([&] { return boxClosed && ++yieldsAfter > 100; });
    QCOMPARE(result, int(QMessageBox::Yes));
    QVERIFY(written);
    QVERIFY(noticedWhileOpen);
    QVERIFY(yieldsAfter > 100);
    // Open for 600 ms, the box's loop waits rather than spins.
    QVERIFY2(boxCpuMs < 300, qPrintable(QString::number(boxCpuMs)));
}

QTEST_MAIN(EventLoopTest)
#include "tst_eventloop.moc"
