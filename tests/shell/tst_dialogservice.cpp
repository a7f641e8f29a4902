#include <QTest>

class TestDialogservice : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestDialogservice)

#include "tst_dialogservice.moc"
