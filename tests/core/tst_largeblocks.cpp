// SPDX-License-Identifier: MIT
// A file-sized buffer freed after a larger one goes back to the system.
#include "largeblocks.h"

#include <QFile>
#include <QTest>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class TestLargeBlocks : public QObject
{
    Q_OBJECT

private slots:
    void freedFileBuffersLeaveTheProcess()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer keeps freed blocks itself");
#endif
        releaseLargeBlocksWhenFreed();
        // A first large buffer, freed, would raise the size the C library maps apart.
        QByteArray(30 << 20, 'a').detach();
        const qint64 before = residentKiB();
        QVERIFY(before > 0);
        {
            const QByteArray rows(20 << 20, 'r');
            QVERIFY(residentKiB() - before > 16 << 10);
        }
        QVERIFY2(residentKiB() - before < 4 << 10, qPrintable(QString::number(residentKiB() - before)));
    }
};

QTEST_APPLESS_MAIN(TestLargeBlocks)
#include "tst_largeblocks.moc"
