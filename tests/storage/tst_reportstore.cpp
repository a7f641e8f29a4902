// SPDX-License-Identifier: MIT
// The window's report flow over a real folder and the virtual gauge: the
// dialog's request, the save dialog, the PDF read back with pdftotext, and
// nothing left behind by a cancelled or failed report.
#include "ascan.h"
#include "ascanchart.h"
#include "format.h"
#include "localization.h"
#include "reportstore.h"
#include "storagerig.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

using Selection = StorageStore::Selection;

QString pdfText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return QStringLiteral("<pdftotext failed on %1>").arg(path);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The store beside the rig's browser, asked for a report of "Line 7/0001.csv" in a folder.
struct ReportRig : StorageRig
{
    ReportRig()
        : reports(host.commands(), store, &settings)
    {
        reports.setToday([] { return QDate(2026, 3, 31); });
        host.put(QStringLiteral("card/Line 7/0001.csv"), points(3));
        folder = openFolder(QStringLiteral("card"));
        QDir().mkpath(out());
    }

    QString out() const { return host.path(QStringLiteral("out")); }

    void openPoints()
    {
        clock.run(store.select(Selection{folder, QStringLiteral("Line 7"), QStringLiteral("metr")}));
        clock.run(store.openFile(QStringLiteral("0001.csv")));
        reports.askForOpenFile();
    }

    // The dialog's values with these changes.
    QVariantMap values(const QVariantMap &changes) const
    {
        QVariantMap values = reports.request().toMap().value(QStringLiteral("values")).toMap();
        values.insert(changes);
        return values;
    }

    ReportStore reports;
    QString folder;
};

} // namespace

class TestReportStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    // The open file's report: written where the save dialog says, read back, the
    // notice naming it and offering its folder, the fields remembered.
    void reportOfTheOpenFile()
    {
        ReportRig rig;
        rig.openPoints();
        QCOMPARE(rig.values({}).value("title"), "Line 7 — 0001");
        QCOMPARE(rig.values({}).value("date"), "03/31/2026");
        const QString path = rig.out() + "/survey.pdf";
        rig.host.dialogs().scriptSaveFile(path);

        rig.clock.run(rig.reports.create(rig.values({{"inspector", "Olena Koval"}, {"nominal", "12"}, {"minimum", "11"}})));

        QVERIFY2(!rig.store.error(), qPrintable(rig.error()));
        QCOMPARE(rig.host.dialogs().suggestedNames(), QStringList{"Line 7 — 0001.pdf"});
        QVERIFY(rig.reports.request().isNull());
        const QString text = pdfText(path);
        QVERIFY2(text.contains("Olena Koval") && text.contains("Line 7 — 0001"), qPrintable(text));
        QVERIFY2(text.contains("FAIL"), qPrintable(text)); // 10.5 mm readings against an 11 mm minimum
        QCOMPARE(rig.store.notice().value_or(QString()), "Report saved: " + path);
        QCOMPARE(rig.store.noticeFolder(), rig.out());
        QCOMPARE(entriesOf(rig.out()), QStringList{"survey.pdf"});
        QVERIFY(!rig.store.busy() && !rig.store.task());

        rig.reports.askForSection(rig.folder, "Line 7", "metr", 1);
        QCOMPARE(rig.values({}).value("inspector"), "Olena Koval");
        QCOMPARE(rig.values({}).value("minimum"), "11.00");
        QCOMPARE(rig.values({}).value("title"), "Line 7 — Points");
    }

    // A section of the connected gauge: one report of all its files, naming the gauge.
    void reportOfAGaugeSection()
    {
        ReportRig rig;
        rig.connectGauge();
        rig.reports.setGaugeFacts([] { return report::GaugeDetails{"VG-210", "S-4711", "2.14", 850, 1150}; });
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        rig.reports.askForSection(StorageStore::kDeviceId, project.name, "metr", project.metr);
        const QString path = rig.out() + "/gauge.pdf";
        rig.host.dialogs().scriptSaveFile(path);

        rig.clock.run(rig.reports.create(rig.values({})));

        QVERIFY2(!rig.store.error(), qPrintable(rig.error()));
        const QString text = pdfText(path);
        QVERIFY2(text.contains("VG-210") && text.contains("S-4711") && text.contains("2.14"), qPrintable(text));
        const QList<FileEntry> files = rig.clock.run(rig.store.sourceOf(StorageStore::kDeviceId)->listFiles(project.name, "metr"));
        for (const FileEntry &file : files)
            QVERIFY2(text.contains(stripExtension(file.name)), qPrintable(file.name));
    }

    // An open A-scan's report draws the marks its view holds.
    void anAScanReportDrawsTheViewsMarks()
    {
        ReportRig rig;
        rig.connectGauge();
        const QList<ProjectEntry> projects = rig.store.projects(StorageStore::kDeviceId);
        const auto withScans = std::find_if(projects.begin(), projects.end(), [](const ProjectEntry &p) { return p.a > 0; });
        QVERIFY(withScans != projects.end());
        rig.clock.run(rig.store.select(Selection{StorageStore::kDeviceId, withScans->name, QStringLiteral("a")}));
        rig.clock.run(rig.store.openFile(rig.store.files().first().name));
        const AScanChart chart(parseAScan(rig.store.openFile()->data), ChartTheme::of(false));
        QVERIFY(chart.echoes().size() >= 2);
        rig.reports.askForOpenFile({chart.echoes().at(0).x, chart.echoes().at(1).x});
        const QString path = rig.out() + "/scan.pdf";
        rig.host.dialogs().scriptSaveFile(path);

        rig.clock.run(rig.reports.create(rig.values({})));

        QVERIFY2(!rig.store.error(), qPrintable(rig.error()));
        const QString text = pdfText(path);
        QVERIFY2(text.contains("Marked half-waves, distances: 1→2:"), qPrintable(text));
    }

    // Cancelled while reading the files or while writing pages, or failed: nothing
    // under the chosen name (an older file there stays), no temporary file, and a line that says so.
    void cancelledOrFailedLeavesNothing_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("before the first page") << "reading";
        QTest::newRow("after the first page") << "writing";
        QTest::newRow("unwritable folder") << "failing";
    }

    void cancelledOrFailedLeavesNothing()
    {
        QFETCH(QString, when);
        ReportRig rig;
        // Hundreds of pages, so that the cancel sent at the first one arrives long before the last.
        if (when == "writing")
            rig.host.put(QStringLiteral("card/Line 7/0001.csv"), StorageRig::points(20000));
        rig.openPoints();
        const QString target = when == "failing" ? rig.host.path("missing/survey.pdf") : rig.out() + "/survey.pdf";
        rig.host.put("out/survey.pdf", "an older report");
        rig.host.dialogs().scriptSaveFile(target);
        if (when == "reading")
            connect(&rig.store, &StorageStore::busyChanged, this, [&] { rig.store.cancelTask(); }, Qt::SingleShotConnection);
        if (when == "writing") {
            connect(&rig.store, &StorageStore::taskChanged, this, [&] {
                if (rig.store.task() && rig.store.task()->done > 0)
                    rig.store.cancelTask();
            });
        }

        rig.clock.run(rig.reports.create(rig.values({{"table", "all"}})));

        QCOMPARE(entriesOf(rig.out()), QStringList{"survey.pdf"});
        QCOMPARE(rig.host.content("out/survey.pdf"), QByteArray("an older report"));
        QVERIFY(!rig.store.busy() && !rig.store.task());
        if (when == "failing") {
            QVERIFY2(rig.error().contains("missing"), qPrintable(rig.error()));
        } else {
            QVERIFY(!rig.store.error());
            QCOMPARE(rig.store.notice().value_or(QString()), "The report was cancelled; nothing was saved.");
        }
    }

    void cancelledSaveDialogWritesNothing()
    {
        ReportRig rig;
        rig.openPoints();
        rig.host.dialogs().scriptSaveFile(std::nullopt);
        rig.clock.run(rig.reports.create(rig.values({})));
        QVERIFY(rig.reports.request().isNull());
        QCOMPARE(entriesOf(rig.out()), QStringList());
        QVERIFY(!rig.store.notice() && !rig.store.error() && !rig.store.busy());
    }
};

QTEST_MAIN(TestReportStore)
#include "tst_reportstore.moc"
