// SPDX-License-Identifier: MIT
#include "eventchannel.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <stdexcept>

class TestEventChannel : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the order indexes arrive in; delivery must still be 0, 1, 2, 3. In the last
    // row the repeated 0 and 1 come after those indexes were delivered and add nothing.
    void deliversInIndexOrder_data()
    {
        QTest::addColumn<QList<int>>("arrival");
        QTest::newRow("in order") << QList<int>{0, 1, 2, 3};
        QTest::newRow("1 before 0") << QList<int>{1, 0, 2, 3};
        QTest::newRow("reversed") << QList<int>{3, 2, 1, 0};
        QTest::newRow("duplicate ignored") << QList<int>{0, 0, 2, 1, 1, 3};
    }

    void deliversInIndexOrder()
    {
        QFETCH(QList<int>, arrival);
        QList<int> seen;
        EventChannel channel([&](const QVariant &m) { seen.append(m.toInt()); });
        // The message equals its index, so the order of seen is the delivery order.
        for (int index : arrival)
            channel.receive(index, index);
        QCOMPARE(seen, (QList<int>{0, 1, 2, 3}));
    }

    void endMarkerWaitsForLowerIndexes()
    {
        QList<int> seen;
        EventChannel channel([&](const QVariant &m) { seen.append(m.toInt()); });
        QSignalSpy ended(&channel, &EventChannel::ended);
        // The end marker at index 2 makes 0 and 1 the last messages; ended is emitted only once
        // both are delivered.
        channel.receiveEnd(2);
        channel.receive(1, 1);
        QCOMPARE(ended.count(), 0);
        channel.receive(0, 0);
        QCOMPARE(seen, (QList<int>{0, 1}));
        QCOMPARE(ended.count(), 1);
        // A message at the end index, arriving after the end, is not delivered.
        channel.receive(2, 2);
        QCOMPARE(seen, (QList<int>{0, 1}));
    }

    void handlerFailureDoesNotStopDelivery()
    {
        QList<int> seen;
        EventChannel channel([&](const QVariant &m) {
            seen.append(m.toInt());
            // Only message 1 throws; its exception text reaches handlerFailed and delivery still
            // goes on to 2.
            if (m.toInt() == 1)
                throw std::runtime_error("bad message");
        });
        QSignalSpy failed(&channel, &EventChannel::handlerFailed);
        channel.receive(2, 2);
        channel.receive(1, 1);
        channel.receive(0, 0);
        QCOMPARE(seen, (QList<int>{0, 1, 2}));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), "bad message");
    }

    void postsFromAnotherThreadArriveInOrder()
    {
        QList<int> seen;
        EventChannel channel([&](const QVariant &m) { seen.append(m.toInt()); });
        QSignalSpy ended(&channel, &EventChannel::ended);
        const QString id = channel.id();
        // The poster thread knows the channel only by its id and uses the static post calls.
        std::unique_ptr<QThread> poster(QThread::create([id] {
            for (int i = 0; i < 1000; ++i)
                EventChannel::post(id, i);
            EventChannel::postEnd(id);
        }));
        poster->start();
        // wait runs the event loop for up to 10 seconds, letting the posts reach the channel on
        // this thread.
        QVERIFY(ended.wait(10000));
        // Joined after ended so the thread object is not destroyed while still running.
        poster->wait();
        QCOMPARE(seen.size(), 1000);
        for (int i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i], i);
    }

    void postToAGoneChannelFails()
    {
        QString id;
        {
            EventChannel channel([](const QVariant &) {});
            id = channel.id();
            QVERIFY(EventChannel::exists(id));
            QVERIFY(EventChannel::post(id, 1)); // queued, then dropped with the channel
        }
        QVERIFY(!EventChannel::exists(id));
        QVERIFY(!EventChannel::post(id, 2));
        // Processes pending events, including the one queued for message 1, once its channel no
        // longer exists.
        QCoreApplication::processEvents();
    }

    void discardedMessagesNeverArrive()
    {
        QList<int> seen;
        EventChannel channel([&](const QVariant &m) { seen.append(m.toInt()); });
        QVERIFY(EventChannel::post(channel.id(), 0));
        QVERIFY(EventChannel::post(channel.id(), 1));
        // Drops 0 and 1 while still queued, and delivery moves past their indexes, so 2 is
        // delivered without waiting for them.
        EventChannel::discardPosted(channel.id());
        QVERIFY(EventChannel::post(channel.id(), 2));
        QTRY_COMPARE(seen, QList<int>{2});
        EventChannel::postEnd(channel.id());
        QTRY_VERIFY(channel.isEnded());
        // Checked again after the end so 0 and 1 cannot have arrived late.
        QCOMPARE(seen, QList<int>{2});
    }

    void handlerMayCloseItsChannel()
    {
        int calls = 0;
        EventChannel *channel = nullptr;
        channel = new EventChannel([&](const QVariant &) {
            ++calls;
            delete channel;
        });
        // Index 1 is held back until index 0 arrives.
        channel->receive(1, 1);
        channel->receive(0, 0); // deletes the channel inside delivery; index 1 is never delivered
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestEventChannel)
#include "tst_eventchannel.moc"
