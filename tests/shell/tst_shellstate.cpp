#include <QTest>

class TestShellstate : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestShellstate)

#include "tst_shellstate.moc"
