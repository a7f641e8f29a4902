// SPDX-License-Identifier: MIT
#include "apperror.h"
#include "bscaninfo.h"
#include "inspectionreport.h"
#include "localization.h"
#include "pdfreader.h"
#include "pointstable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// A points file of the given thicknesses (hundredths; 0 a reading without a value),
// one record a minute on one day.
QByteArray pointsFile(const QList<int> &thicknesses)
{
    // Each record is stamped 9 hours plus i/60, and i%60 minutes. The value is written as t/100, a
    // dot, then t%100 in two digits. For example, 790 at index 3 becomes
    // "24.03.11;09:03:00;7.90;5920;0;3", and 0 becomes "0.00".
    QByteArray bytes = "SerialId;01234\r\n";
    for (qsizetype i = 0; i < thicknesses.size(); ++i) {
        const int t = thicknesses[i];
        bytes += QStringLiteral("24.03.11;%1:%2:00;%3.%4;5920;0;3\r\n")
                     .arg(9 + i / 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(t / 100)
                     .arg(t % 100, 2, 10, QLatin1Char('0'))
                     .toLatin1();
    }
    return bytes;
}

// Readings around 10 mm with two zeros, and three below 8 mm at records 4, 9 and 15.
const QList<int> kSurvey{1012, 998, 1005, 790, 1020, 0, 1001, 987, 650, 1010, 1003, 0, 999, 1015, 799, 1002};

ReportSource pointsSource(const QByteArray &bytes, const QString &name = QStringLiteral("0001.csv"))
{
    // Every source is project "Boiler 3" in section metr. The two trailing fields are left empty.
    return {name, QStringLiteral("Boiler 3"), QStringLiteral("metr"), bytes, {}, {}};
}

ReportOptions englishOptions()
{
    ReportOptions options;
    options.language = QStringLiteral("en");
    // A fixed date keeps the report's contents independent of the day the test runs.
    options.date = QDate(2024, 3, 12);
    return options;
}

QString sha256(const QByteArray &bytes)
{
    // The hex digits are lowercase, matching the digest text expected in the page footers.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestInspectionReport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const ReportInput &input, const QString &name = QStringLiteral("report.pdf"))
    {
        const QString path = m_dir.filePath(name);
        const ReportOutcome outcome = writeReport(path, input);
        // Gives an empty path unless the outcome is Written, so callers only check isEmpty.
        return outcome == ReportOutcome::Written ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The file views' texts are read in the interface language; the report is asked for the same.
        setLocale(QStringLiteral("en"));
    }

    // The summary's numbers are the file views' statistics of the same file.
    void summaryMatchesTheFileViews_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("points") << "metr" << pointsFile(kSurvey);
        QTest::newRow("b-scan") << "b" << QByteArray("B-Scan;24.01.31;12:00:00;01234;5920;0;1\n10.12\n0\n9.87\n7.40\n10.05\n");
    }
    void summaryMatchesTheFileViews()
    {
        QFETCH(QString, section);
        QFETCH(QByteArray, bytes);
        // The expected numbers come from the same table or scan view the application shows. The
        // report's summary lines are compared with them as text.
        QVariantMap stats;
        if (section == QLatin1String("metr")) {
            PointsTable table;
            table.setFile(PointsRows::read(bytes));
            stats = table.stats().toMap();
        } else {
            BScanInfo info;
            info.setBytes(bytes);
            stats = info.stats().toMap();
        }
        QVERIFY(!stats.isEmpty());

        ReportOptions options = englishOptions();
        options.minimumMm = 8;
        const QString path = write({options, {{QStringLiteral("f"), QStringLiteral("P"), section, bytes, {}, {}}}});
        QVERIFY(!path.isEmpty());
        // Only the text after the Summary heading is searched, so labels that appear earlier
        // cannot match.
        const QString text = pdf::text(path).section(QStringLiteral("\nSummary"), 1);
        QCOMPARE(pdf::lineOf(text, QStringLiteral("Readings counted (n)")), QStringLiteral("Readings counted (n) ") + stats["n"].toString());
        // The minimum is compared by its start because the line goes on with the record and the
        // time of that reading.
        QVERIFY2(pdf::lineOf(text, QStringLiteral("Minimum ")).startsWith(QStringLiteral("Minimum ") + stats["min"].toString() + QStringLiteral(" mm")),
                 qPrintable(pdf::lineOf(text, QStringLiteral("Minimum "))));
        QCOMPARE(pdf::lineOf(text, QStringLiteral("Maximum")), QStringLiteral("Maximum %1 mm").arg(stats["max"].toString()));
        QCOMPARE(pdf::lineOf(text, QStringLiteral("Mean")), QStringLiteral("Mean %1 mm").arg(stats["mean"].toString()));
        QCOMPARE(pdf::lineOf(text, QStringLiteral("Standard deviation")), QStringLiteral("Standard deviation σ %1 mm").arg(stats["sd"].toString()));
    }

    // Below the minimum: Fail, and the table of readings outside lists exactly those
    // records, marked in text; the minimum's record and time are given.
    void failListsExactlyTheReadingsBelowTheMinimum()
    {
        ReportOptions options = englishOptions();
        options.minimumMm = 8;
        options.nominalMm = 10;
        options.table = TableMode::Outside;
        const QString path = write({options, {pointsSource(pointsFile(kSurvey))}});
        QVERIFY(!path.isEmpty());
        const QString text = pdf::text(path);
        QVERIFY(text.contains(QStringLiteral("FAIL")));
        QCOMPARE(pdf::lineOf(text, QStringLiteral("Zero readings")), QStringLiteral("Zero readings (not counted) 2"));
        // 16 records minus 2 zeros leaves 14 counted readings. The 3 readings below the limit give
        // 3/14, which is 21.4 %.
        QCOMPARE(pdf::lineOf(text, QStringLiteral("Below the minimum")), QStringLiteral("Below the minimum 3 (21.4 %)"));
        QCOMPARE(pdf::lineOf(text.section(QStringLiteral("\nSummary"), 1), QStringLiteral("Minimum ")),
                 QStringLiteral("Minimum 6.50 mm (record 9, 03/11/2024 09:08:00)"));
        QStringList listed;
        for (const QString &line : text.split(u'\n')) {
            if (line.contains(QStringLiteral("FAIL: below minimum")))
                listed.append(line.simplified().section(u' ', 0, 0));
        }
        QCOMPARE(listed, (QStringList{"4", "9", "15"}));
        // The count "of 16" includes the zero readings, unlike the n of 14 above.
        QVERIFY(text.contains(QStringLiteral("Only the readings outside the limits are listed: 3 of 16.")));
    }

    void aFileWithoutLimitsSaysSo()
    {
        // No minimumMm is set, so the report can give no verdict.
        const QString path = write({englishOptions(), {pointsSource(pointsFile(kSurvey))}});
        const QString text = pdf::text(path);
        QVERIFY(text.contains(QStringLiteral("NO LIMITS GIVEN")));
        QCOMPARE(pdf::lineOf(text, QStringLiteral("Minimum allowed thickness")), QStringLiteral("Minimum allowed thickness not given"));
        QVERIFY(!text.contains(QStringLiteral("PASS")) && !text.contains(QStringLiteral("FAIL")));
    }

    // Every page: "Page n of N", the title and the source file's SHA-256; fonts embedded.
    void everyPageCarriesItsFooterAndTheFontsAreEmbedded()
    {
        QList<int> many;
        // 400 readings cycling from 9.00 to 10.99 mm make the table run beyond five pages.
        for (int i = 0; i < 400; ++i)
            many.append(900 + i % 200);
        const QByteArray bytes = pointsFile(many);
        ReportOptions options = englishOptions();
        options.title = QStringLiteral("Feed line survey");
        const QString path = write({options, {pointsSource(bytes)}});
        const int pages = pdf::pages(path);
        QVERIFY2(pages > 5, qPrintable(QString::number(pages)));
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdf::text(path, page);
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(QString::number(page)));
            QVERIFY(text.contains(QStringLiteral("Feed line survey")));
            QVERIFY(text.contains(QStringLiteral("SHA-256 0001.csv: ") + sha256(bytes)));
        }
        const QStringList fonts = pdf::fonts(path);
        QVERIFY(!fonts.isEmpty());
        for (const QString &font : fonts)
            QVERIFY2(font.simplified().section(u' ', 4, 4) == QLatin1String("yes"), qPrintable(font));
    }

    void cyrillicTextSurvives()
    {
        ReportOptions options = englishOptions();
        // Ukrainian is chosen for the report's own texts, such as the footer and the no-limits
        // verdict. Cyrillic also comes in through the object and inspector fields.
        options.language = QStringLiteral("uk");
        options.object = QStringLiteral("Котельня №3, Київ");
        options.inspector = QStringLiteral("Олена Ґудзь");
        const QString path = write({options, {pointsSource(pointsFile(kSurvey))}});
        const QString text = pdf::text(path);
        QVERIFY(text.contains(QStringLiteral("Котельня №3, Київ")));
        QVERIFY(text.contains(QStringLiteral("Олена Ґудзь")));
        QVERIFY(text.contains(QStringLiteral("Сторінка 1 з ")));
        QVERIFY(text.contains(QStringLiteral("КРИТЕРІЇ НЕ ЗАДАНО")));
    }

    // The points chart is drawn as vector graphics: its page holds no raster image.
    void thePointsChartIsVector()
    {
        ReportOptions options = englishOptions();
        options.minimumMm = 8;
        const QString path = write({options, {pointsSource(pointsFile(kSurvey))}});
        int chartPage = 0;
        // The search stops at the first page carrying the chart's legend.
        for (int page = 1; page <= pdf::pages(path) && chartPage == 0; ++page) {
            if (pdf::text(path, page).contains(QStringLiteral("Lines: minimum")))
                chartPage = page;
        }
        QVERIFY(chartPage > 0);
        // pdfimages lists no rows for that page, so nothing on it is a raster image.
        QCOMPARE(pdf::images(path, chartPage), QStringList());
    }

    // Several files: a summary table of them all first, then each file's part.
    void aSectionStartsWithItsSummaryOfFiles()
    {
        ReportOptions options = englishOptions();
        options.minimumMm = 8;
        // The readings 10.00, 10.10 and 9.90 are all above 8 and PASS, while kSurvey FAILs. One
        // failing file is enough to make the overall verdict FAIL.
        const QByteArray good = pointsFile({1000, 1010, 990});
        const QString path = write({options, {pointsSource(good, QStringLiteral("0001.csv")), pointsSource(pointsFile(kSurvey), QStringLiteral("0002.csv"))}});
        const QString first = pdf::text(path, 1);
        QVERIFY(first.contains(QStringLiteral("Summary of files")));
        QVERIFY(first.contains(QStringLiteral("Boiler 3 — Points")));
        QVERIFY(pdf::lineOf(first, QStringLiteral("0001.csv")).endsWith(QStringLiteral("PASS")));
        QVERIFY(pdf::lineOf(first, QStringLiteral("0002.csv")).endsWith(QStringLiteral("FAIL")));
        QVERIFY(pdf::lineOf(first, QStringLiteral("FAIL")).startsWith(QStringLiteral("FAIL Overall verdict")));
        const QString all = pdf::text(path);
        QVERIFY(all.indexOf(QStringLiteral("File 0001.csv")) < all.indexOf(QStringLiteral("File 0002.csv")));
        QVERIFY(all.contains(QStringLiteral("SHA-256 0001.csv: ") + sha256(good)));
    }

    void paperSizes_data()
    {
        QTest::addColumn<Paper>("paper");
        QTest::addColumn<QString>("size");
        QTest::newRow("a4") << Paper::A4 << "595 x 842 pts (A4)";
        QTest::newRow("letter") << Paper::Letter << "612 x 792 pts (letter)";
    }
    void paperSizes()
    {
        QFETCH(Paper, paper);
        QFETCH(QString, size);
        ReportOptions options = englishOptions();
        options.paper = paper;
        // The size is read back through pdfinfo, as a viewer would see the page.
        QCOMPARE(pdf::info(write({options, {pointsSource(pointsFile(kSurvey))}}), QStringLiteral("Page size")), size);
    }

    // Cancelled or failed, a report leaves nothing under its name and an older file stays.
    void aCancelledReportLeavesTheOlderFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older") == 5);
        old.close();
        // 2000 readings give enough pages for the cancel to land mid-way.
        QList<int> many(2000, 1000);
        CancelToken cancel;
        int pagesSeen = 0;
        const ReportOutcome outcome = writeReport(path, {englishOptions(), {pointsSource(pointsFile(many))}}, cancel, [&](int done, int) {
            pagesSeen = done;
            // Cancelling on the second progress call must stop any later calls, so pagesSeen stays
            // 2.
            if (done == 2)
                cancel.cancel();
        });
        QCOMPARE(outcome, ReportOutcome::Cancelled);
        QCOMPARE(pagesSeen, 2);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("older"));
        // Neither the partial report nor any temporary file is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});
    }

    void failuresHaveClearMessages_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        // The missing subfolder is not created, so nothing can be written.
        QTest::newRow("no such folder") << "metr" << pointsFile(kSurvey) << "missing/" << "cannot write";
        QTest::newRow("not an A-scan") << "a" << QByteArray("short") << "" << "x is not a measurement file of its kind";
        QTest::newRow("not a B-scan") << "b" << QByteArray("hello\n") << "" << "x is not a measurement file of its kind";
    }
    void failuresHaveClearMessages()
    {
        QFETCH(QString, section);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(folder + QStringLiteral("report.pdf"));
        try {
            // The source is named "x", which is the name the expected messages quote. These
            // failures are thrown as AppError instead of being returned as an outcome.
            writeReport(path, {englishOptions(), {{QStringLiteral("x"), QString(), section, bytes, {}, {}}}});
            QFAIL("no error");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // Even a failed report leaves the folder empty.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_MAIN(TestInspectionReport)
#include "tst_inspectionreport.moc"
