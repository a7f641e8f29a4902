// SPDX-License-Identifier: MIT
#include "tolerance.h"

#include <QTest>

// Both types must be registered as metatypes before they can be stored as QTest data columns.
Q_DECLARE_METATYPE(Tolerance::Mark)
Q_DECLARE_METATYPE(std::optional<int>)

// The tolerance check of the current reading and the limits typed in millimetres.
class TestTolerance : public QObject
{
    Q_OBJECT

private slots:
    void mark_data()
    {
        QTest::addColumn<Tolerance>("band");
        QTest::addColumn<std::optional<int>>("value");
        QTest::addColumn<bool>("contact");
        QTest::addColumn<Tolerance::Mark>("mark");
        // Limits are in hundredths, as the row names show: 900 is 9.00 and 899 is 8.99. Both
        // limits count as inside.
        const Tolerance band{true, 900, 1100};
        QTest::newRow("lower limit inside") << band << std::optional(900) << true << Tolerance::Mark::Ok;
        QTest::newRow("upper limit inside") << band << std::optional(1100) << true << Tolerance::Mark::Ok;
        QTest::newRow("8.99 below") << band << std::optional(899) << true << Tolerance::Mark::Below;
        QTest::newRow("11.01 above") << band << std::optional(1101) << true << Tolerance::Mark::Above;
        // Without contact there is no mark, even for a reading outside the band.
        QTest::newRow("lift-off") << band << std::optional(899) << false << Tolerance::Mark::None;
        QTest::newRow("no reading") << band << std::optional<int>() << true << Tolerance::Mark::None;
        QTest::newRow("disabled") << Tolerance{false, 900, 1100} << std::optional(100) << true << Tolerance::Mark::None;
        // When the limits are crossed, 1000 lies under min 1100 and over max 900 at once. Below
        // wins, so the lower limit is tested first.
        QTest::newRow("crossed, under min") << Tolerance{true, 1100, 900} << std::optional(1000) << true << Tolerance::Mark::Below;
        QTest::newRow("crossed, over both") << Tolerance{true, 1100, 900} << std::optional(1200) << true << Tolerance::Mark::Above;
    }

    void mark()
    {
        QFETCH(Tolerance, band);
        QFETCH(std::optional<int>, value);
        QFETCH(bool, contact);
        // QTEST compares the call's result with the "mark" column of the current row.
        QTEST(band.mark(value, contact), "mark");
    }

    void parseLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("raw");
        // A comma or a point may separate decimals, and the value is scaled by 100 and rounded:
        // 11.006 gives 1100.6, which rounds to 1101. Negative, non-numeric, empty, infinite and
        // out-of-int input give no value, while zero is accepted.
        QTest::newRow("decimal comma") << "9,5" << std::optional(950);
        QTest::newRow("decimal point, rounded") << "11.006" << std::optional(1101);
        QTest::newRow("zero") << "0" << std::optional(0);
        QTest::newRow("negative") << "-1" << std::optional<int>();
        QTest::newRow("letters") << "abc" << std::optional<int>();
        QTest::newRow("empty") << "" << std::optional<int>();
        QTest::newRow("infinite") << "inf" << std::optional<int>();
        QTest::newRow("beyond int") << "1e30" << std::optional<int>();
    }

    void parseLimit()
    {
        QFETCH(QString, text);
        QTEST(Tolerance::parseLimit(text), "raw");
    }
};

QTEST_GUILESS_MAIN(TestTolerance)
#include "tst_tolerance.moc"
