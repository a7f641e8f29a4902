// SPDX-License-Identifier: MIT
// The firmware page's store: chosen files against the virtual gauge in virtual time,
// and installs from the local firmware server on loopback.
#include "awaittask.h"
#include "detachedtask.h"
#include "fileserver.h"
#include "firmwareserver.h"
#include "firmwarestore.h"
#include "firmwareupdate.h"
#include "gaugeconnection.h"
#include "localization.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kModel = u"VG-100"_s;

SimOptions gaugeOptions()
{
    SimOptions options;
    options.fwVersion = u"2.5.0"_s;
    options.bootVersion = u"2.3"_s;
    return options;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The store on a gauge, a firmware server on loopback over `root`, and a
// confirmation that records its questions and answers `confirm`.
struct Rig
{
    explicit Rig(const QString &root)
        : files(root)
    {
        files.listen(0);
        server.setBase(QUrl(u"http://127.0.0.1:%1/"_s.arg(files.port())));
    }

    // A check that a connection started may still be on its way: it ends before the server goes.
    ~Rig() { QVERIFY(QTest::qWaitFor([this] { return !store.checking(); }, 5000)); }

    // The progress texts as they change, each once.
    void watchProgress()
    {
        QObject::connect(&store, &FirmwareStore::progressChanged, &store, [this] {
            const QString shown = store.phaseTitle() + u" | "_s + store.progressText();
            if (progress.isEmpty() || progress.constLast() != shown)
                progress.append(shown);
        });
    }

    QString resultText(const char *field) const { return store.result().toMap().value(QLatin1String(field)).toString(); }

    GaugeConnection gauge{gaugeOptions()};
    FileServer files;
    QNetworkAccessManager network;
    FirmwareServer server{QUrl(), nullptr, network, &QDateTime::currentMSecsSinceEpoch};
    QList<FirmwareStore::Question> questions;
    bool confirm = true;
    FirmwareStore store{gauge.connection, server,
                        [this](FirmwareStore::Question question) -> QCoro::Task<bool> {
                            questions.append(question);
                            co_return confirm;
                        },
                        // a second after the update's start, so that a speed shows
                        [] { return QDateTime::currentMSecsSinceEpoch() + 1000; }};
    QStringList progress;
};

} // namespace

class TestFirmwareStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setLocale(u"en"_s);
        QVERIFY(m_dir.isValid());
    }

    // A refused file is never offered to the gauge; the limit is 1 MiB.
    void chosenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << u"The file is empty."_s;
        QTest::newRow("a single space") << QByteArray(" ") << u"This is not a .fwud firmware file."_s;
        QTest::newRow("binary after hex") << QByteArray("0A1B\r\n\x01") << u"This is not a .fwud firmware file."_s;
        QTest::newRow("one byte over 1 MiB") << QByteArray(1048577, 'a') << u"The file is too large for the update area."_s;
        QTest::newRow("exactly 1 MiB") << QByteArray(1048576, 'a') << QString();
    }

    void chosenFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        Rig rig(m_dir.path());
        const QString path = m_dir.filePath(u"chosen.fwud"_s);
        writeFile(path, bytes);

        rig.store.chooseFile(QUrl::fromLocalFile(path).toString());
        QCOMPARE(rig.store.fileError(), error);
        QCOMPARE(rig.store.hasFile(), error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(rig.store.fileText(), u"chosen.fwud · 1.0 MB"_s);
            return;
        }
        rig.gauge.clock.run(rig.store.installFile());
        QVERIFY(rig.questions.isEmpty());
        QVERIFY(!rig.gauge.connection.firmwareUpdate().firmware());
    }

    void unreadablePaths()
    {
        Rig rig(m_dir.path());
        rig.store.chooseFile(m_dir.filePath(u"missing.fwud"_s));
        QCOMPARE(rig.store.fileError(), u"The file cannot be read."_s);
        rig.store.chooseFile(m_dir.path());
        QCOMPARE(rig.store.fileError(), u"The file cannot be read."_s);
        QVERIFY(!rig.store.hasFile());
    }

    // A file update from the confirmation to the result card; choosing another
    // file removes that card.
    void fileUpdate()
    {
        Rig rig(m_dir.path());
        const QString path = m_dir.filePath(u"2.6.0.fwud"_s);
        writeFile(path, VirtualGauge::firmwareImage(kModel, u"2.6.0"_s, 3000));
        rig.store.chooseFile(path);
        rig.watchProgress();

        rig.gauge.clock.run(rig.store.installFile());
        QCOMPARE(rig.questions.size(), 1);
        QCOMPARE(rig.questions[0].text, u"File: 2.6.0.fwud\nDo not disconnect the device or close the app until it "
                                         "finishes. The device will restart."_s);
        QVERIFY(!rig.questions[0].danger);
        QCOMPARE(rig.resultText("title"), u"Firmware updated to 2.6.0"_s);
        QCOMPARE(rig.resultText("text"), u"Previous version: 2.5.0"_s);
        QVERIFY(rig.store.result().toMap().value(u"success"_s).toBool());
        QCOMPARE(rig.progress.first(), u"Erasing the update area… | "_s);
        // Line ends are not sent: 6000 hexadecimal digits in all; no speed once finishing.
        QVERIFY(rig.progress.contains(u"Finishing… | 100 % · 5.9 KB / 5.9 KB"_s));
        QVERIFY(rig.progress.filter(QRegularExpression(u"^Sending firmware \\| \\d+ % · .* KB/s$"_s)).size() > 0);

        rig.store.chooseFile(path);
        QVERIFY(!rig.store.result().isValid());
    }

    void cancelledUpdate()
    {
        Rig rig(m_dir.path());
        const QString path = m_dir.filePath(u"2.6.0.fwud"_s);
        writeFile(path, VirtualGauge::firmwareImage(kModel, u"2.6.0"_s, 20000));
        rig.store.chooseFile(path);
        QObject::connect(&rig.store, &FirmwareStore::progressChanged, &rig.store, [&rig] {
            if (rig.store.cancellable())
                rig.store.cancel();
        });

        rig.gauge.clock.run(rig.store.installFile());
        QVERIFY(!rig.store.cancellable());
        QCOMPARE(rig.resultText("title"), u"Update failed"_s);
        QCOMPARE(rig.resultText("text"), u"The update was cancelled. The firmware is unchanged."_s);
        QCOMPARE(rig.gauge.connection.identity()->fwVersion, u"2.5.0"_s);
    }

    // The server's list for the gauge, and installs from it: a damaged download is
    // refused before anything is sent; a good one is confirmed with the warnings.
    void serverInstall()
    {
        Rig rig(m_dir.path());
        serveVersions();

        rig.store.check(true);
        QTRY_VERIFY(!rig.store.checking());
        QCOMPARE(rig.store.newer(), u"2.7.0"_s);
        const QVariantList rows = rig.store.versions();
        QCOMPARE(rows.size(), 3);
        const QVariantMap row = rows[1].toMap();
        QCOMPARE(row.value(u"version"_s).toString(), u"2.6.0"_s);
        QCOMPARE(row.value(u"notes"_s).toString(), u"Faster start"_s);
        QVERIFY(row.value(u"newer"_s).toBool() && row.value(u"primary"_s).toBool());
        QVERIFY(rows[2].toMap().value(u"current"_s).toBool() && !rows[2].toMap().value(u"primary"_s).toBool());
        const QStringList warnings{u"Requires bootloader 2.4 or newer; the device has an older one."_s,
                                   u"This version is for board revisions 2.0, 2.1; the device has a different one."_s};
        QCOMPARE(row.value(u"warnings"_s).toStringList(), warnings);

        awaitTask(rig.store.installVersion(u"2.7.0"_s));
        QCOMPARE(rig.store.installError(), u"The downloaded image is damaged (sha256 mismatch). Try again."_s);
        QVERIFY(rig.questions.isEmpty());
        QVERIFY(!rig.gauge.connection.firmwareUpdate().firmware());

        rig.confirm = false;
        awaitTask(rig.store.installVersion(u"2.6.0"_s));
        QCOMPARE(rig.store.installError(), QString());
        QCOMPARE(rig.questions.size(), 1);
        QCOMPARE(rig.questions[0].text, u"Version VG-100 2.6.0 from the server, integrity verified.\nDo not disconnect "
                                         "the device or close the app until it finishes. The device will restart.\n\n"_s
                                            + warnings.join(u' '));
        QVERIFY(rig.questions[0].danger);
        QVERIFY(!rig.gauge.connection.firmwareUpdate().firmware());
    }

    // The picker opens with no error of an earlier choice; cancelling it keeps the chosen file.
    void pickerClearsAnEarlierError()
    {
        Rig rig(m_dir.path());
        const QString good = m_dir.filePath(u"good.fwud"_s);
        const QString bad = m_dir.filePath(u"bad.fwud"_s);
        writeFile(good, VirtualGauge::firmwareImage(kModel, u"2.6.0"_s, 100));
        writeFile(bad, " ");
        rig.store.chooseFile(good);
        rig.store.chooseFile(bad);
        QVERIFY(!rig.store.fileError().isEmpty());
        rig.store.startChoosing();
        QCOMPARE(rig.store.fileError(), QString());
        rig.store.chooseFile(good);
        rig.store.startChoosing();
        QVERIFY(rig.store.hasFile());
    }

    // A download that ends while an update runs, or after the gauge went, offers
    // nothing to confirm and says why.
    void downloadedImageWaitsForTheRightGauge_data()
    {
        QTest::addColumn<bool>("updating");
        QTest::addColumn<QString>("error");
        QTest::newRow("an update runs") << true << u"The download finished while another update was running. Install "
                                                   "this version once that update has ended."_s;
        QTest::newRow("gauge gone") << false << u"The device changed during the download, so the image for VG-100 was "
                                                "not offered. Check the versions for the connected device."_s;
    }

    void downloadedImageWaitsForTheRightGauge()
    {
        QFETCH(bool, updating);
        QFETCH(QString, error);
        Rig rig(m_dir.path());
        serveVersions();
        rig.store.check(true);
        QTRY_VERIFY(!rig.store.checking());

        // Once the download runs: an update from elsewhere, which then waits for
        // the gauge's erase in virtual time that does not pass, or the gauge goes.
        std::optional<QCoro::Task<FirmwareResult>> update;
        bool meddled = false;
        QObject::connect(&rig.store, &FirmwareStore::downloadChanged, &rig.store, [&] {
            if (rig.store.downloading().isEmpty() || std::exchange(meddled, true))
                return;
            if (updating)
                update = rig.gauge.connection.firmwareUpdate().update(VirtualGauge::firmwareImage(kModel, u"2.6.0"_s, 100));
            else
                startDetached(rig.gauge.connection.disconnect());
        });
        awaitTask(rig.store.installVersion(u"2.6.0"_s));
        QCOMPARE(rig.store.installError(), error);
        QVERIFY(rig.questions.isEmpty());
        if (update)
            QCOMPARE(rig.gauge.clock.run(std::move(*update)).kind, u"updated"_s);
    }

private:
    // The server's folder: VG-100 lists 2.6.0 (for newer boards and bootloaders),
    // 2.7.0 with another image's digest, and 2.5.0.
    void serveVersions()
    {
        const QByteArray good = VirtualGauge::firmwareImage(kModel, u"2.6.0"_s, 3000);
        const QByteArray digest = QCryptographicHash::hash(good, QCryptographicHash::Sha256).toHex();
        QDir(m_dir.path()).mkpath(kModel);
        writeFile(m_dir.filePath(kModel + u"/2.6.0.fwud"_s), good);
        writeFile(m_dir.filePath(kModel + u"/2.7.0.fwud"_s), good);
        writeFile(m_dir.filePath(kModel + u"/manifest.json"_s), R"({"device": "VG-100", "versions": [
            {"version": "2.6.0", "url": "2.6.0.fwud", "size": )" + QByteArray::number(good.size())
                       + R"(, "sha256": ")" + digest + R"(", "minBoot": "2.4", "hw": ["2.0", "2.1"],
             "date": "2026-05-01T10:00:00Z", "notes": {"en": "Faster start", "uk": "Швидший старт"}},
            {"version": "2.7.0", "url": "2.7.0.fwud", "size": )" + QByteArray::number(good.size())
                       + R"(, "sha256": ")" + QByteArray(64, 'a') + R"("},
            {"version": "2.5.0", "url": "2.5.0.fwud", "size": 10, "sha256": ")" + QByteArray(64, 'b') + R"("}]})");
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFirmwareStore)
#include "tst_firmwarestore.moc"
