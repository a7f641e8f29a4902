#include <QTest>

class TestSettingsstore : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestSettingsstore)

#include "tst_settingsstore.moc"
