#include <QTest>

class TestContextmenu : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestContextmenu)

#include "tst_contextmenu.moc"
