#include <QTest>

class TestConnectionmenu : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestConnectionmenu)

#include "tst_connectionmenu.moc"
