// SPDX-License-Identifier: MIT
#include "asyncqueue.h"
#include "awaittask.h"
#include "detachedtask.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// Runs one queued step: it waits for its turn, logs its start, sleeps 1 ms so that other steps get
// a chance to interleave, then logs its end and optionally throws. The turn is held in a local, so
// it is released when the coroutine ends, whether it returns normally or throws.
QCoro::Task<> step(AsyncQueue &queue, QStringList &log, QString name, bool fail)
{
    AsyncQueue::Turn turn = co_await queue.enter();
    log.append(name + " starts");
    // The sleep suspends the step while it holds the turn. Any step that got in now would write
    // its "starts" line between this step's two lines.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    log.append(name + " ends");
    if (fail)
        throw std::runtime_error("step failed");
}

} // namespace

class TestAsyncQueue : public QObject
{
    Q_OBJECT

private slots:
    // Step a fails and b succeeds, both detached. Awaiting c returns only after a and b have
    // finished, because c entered the queue last.
    void stepsRunOneAtATimeInOrderDespiteFailures()
    {
        AsyncQueue queue;
        QStringList log;
        int failures = 0;
        // Counts exceptions from the detached steps. Only a throws, so the expected count is 1,
        // and a's failure must not stop b from getting its turn.
        auto countFailure = [&](std::exception_ptr) { ++failures; };
        startDetached(step(queue, log, "a", true), countFailure);
        startDetached(step(queue, log, "b", false), countFailure);
        awaitTask(step(queue, log, "c", false));
        // Each step's start is followed directly by its own end, in the order the steps entered.
        // This shows that a turn is exclusive and is handed out first come, first served.
        QCOMPARE(log, (QStringList{"a starts", "a ends", "b starts", "b ends", "c starts", "c ends"}));
        QCOMPARE(failures, 1);
        // Once every turn has been released, including the one from the step that threw, the queue
        // reports idle.
        QVERIFY(!queue.isBusy());
    }
};

QTEST_GUILESS_MAIN(TestAsyncQueue)
#include "tst_asyncqueue.moc"
