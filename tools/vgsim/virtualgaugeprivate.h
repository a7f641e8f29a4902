// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"
#include "gaugecatalogue.h"
#include "simrequests.h"
#include "simstorage.h"
#include "virtualgauge.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <deque>
#include <optional>
#include <random>
#include <set>

namespace vgsim {

// Timing and limits shared by the command line and the request groups.
constexpr qint64 kUpdateEraseMs = 1500;    // erasing the firmware update area
constexpr qint64 kUpdateVerifyMs = 500;    // checking the written image
constexpr qsizetype kUpdateZone = 1048576; // update area, in image characters

inline const QString kBadArgs = QStringLiteral("bad_args");
inline const QString kNotFound = QStringLiteral("not_found");

inline bool isHexText(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

inline std::optional<qint64> wholeNumber(const QString &text, qint64 max)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,10}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const qint64 n = text.toLongLong();
    if (n > max)
        return std::nullopt;
    return n;
}

} // namespace vgsim

// The virtual gauge's state and work. The core (wire, dispatch, live readings,
// restarts) is in virtualgauge.cpp; each group of protocol v2 requests has its
// own virtualgauge_<group>.cpp.
struct VirtualGauge::Private : SimContext
{
    using Mode = VirtualGauge::Mode;

    Private(Clock &clock, SimOptions options);
    ~Private() override;

    // SimContext
    QString serialId() const override { return options.serialId; }
    QDateTime gaugeTime() const override { return timeBase.addMSecs(clock.now() - timeRef); }
    bool mscOn() const override { return msc; }
    bool memoryScreenOpen() const override { return memoryScreen; }
    void sendEvent(const QString &name, const SimFields &fields) override;

    // Output.
    struct OutItem
    {
        QByteArray bytes;
        std::function<void()> after;
    };
    QByteArray lineEnd() const { return options.crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n"); }
    void write(const QByteArray &bytes, std::function<void()> after = {});
    void writeLater(qint64 ms, const QByteArray &bytes, std::function<void()> after = {});
    void paceTick();
    qsizetype backlog() const;
    void later(qint64 ms, std::function<void()> callback);
    void cancelLater();

    // Input.
    void processInput();
    void cliLine(const QByteArray &raw);
    void appCommand(const QString &line, QList<QByteArray> &answer);
    void bootloaderCommand(const QString &line, QList<QByteArray> &answer);
    void cliAnswer(const QList<QByteArray> &lines, qint64 extraMs = 0, std::function<void()> after = {});
    QList<QByteArray> helpLines() const;
    QByteArray banner() const;
    void streamData(const QByteArray &bytes, bool end);
    void v2Line(const QByteArray &raw);
    void handleRequest(SimRequest request);
    void answerBytes(const QByteArray &bytes);

    // Protocol v2 requests.
    void installRequests();
    void installDeviceRequests();
    void installVelocityRequests();
    void installProbeRequests();
    void installSettingsRequests();
    void installFirmwareRequests();
    void addRequest(const char *name, SimRequests::Handler handler);
    bool refuseWhileDriveOn(SimAnswer &answer) const;
    SimFields speedFields() const;
    vgsim::SpeedEntry *findSpeed(const QString &id);
    std::optional<int> probeIndex(const SimRequest &r) const;
    SimFields infoFields() const;
    SimFields periphFields() const;
    SimFields params() const;
    void sendCfg();

    // Live readings.
    void startStream();
    void stopStream();
    void saveShownReading();
    int liveProbeType() const;
    bool liveEee() const;
    void streamDue();
    void streamTick();
    std::optional<int> sample();

    // Restarts, links and firmware.
    void resetSession();
    void dropLink();
    void restart();
    void boot();
    void abortUpdate();
    bool failVerify();

    Clock &clock;
    SimOptions options;
    VirtualGauge::Send send;
    std::function<void()> onDrop;
    std::function<void()> onBoot;
    std::unique_ptr<QTemporaryDir> tempDir;
    QString root;
    SimRequests requests;
    std::unique_ptr<SimStorage> storage;
    std::mt19937 rng;

    // What is installed and running.
    Mode mode = Mode::CommandLine;
    bool appValid = true;
    bool appSpeaksV2 = true;
    QString appVersion;
    QString bootVersion;

    // The link session, reset by a restart or a pulled cable.
    QByteArray input;
    bool echo = true;
    bool listening = false; // command line
    bool live = false;      // protocol v2
    bool fwStream = false;  // command line: image bytes until "x"
    std::optional<SimRequest> pendingData; // fwud_data waiting for its payload
    qsizetype pendingDataLength = 0;

    // Output state.
    std::deque<OutItem> out;
    ClockTimer paceTimer;
    double paceCredit = 0;
    std::set<Clock::Handle> pending;
    quint64 session = 0; // changes at every restart and pulled cable
    bool unplugged = false; // between a pulled cable and the host noticing it

    // The answer being written.
    struct Current
    {
        QByteArray prefix; // "id "
        QByteArray bytes;
        bool rowOpen = false;
        bool expectBlock = false;
        bool cut = false;
        qint64 delayMs = 0;
        std::function<void()> after;
    };
    std::optional<Current> current;

    // Faults.
    int busyProbesLeft = 0;
    int v2Requests = 0;
    int blocksSent = 0;
    bool dropAfterFired = false;
    bool dropTransferFired = false;
    int badVerifyLeft = 0;

    // Gauge state.
    QDateTime timeBase;
    qint64 timeRef = 0;
    bool msc = false;
    bool memoryScreen = false;
    qint64 batteryRef = 0;
    QString accessory;
    QString accessoryName;
    QString chargerState; // empty: follows the battery
    QString chargerLimit = QStringLiteral("none");
    int chargerLost = 0;
    QList<vgsim::SpeedEntry> speeds;
    int speedV = 0;
    std::optional<int> speedId;
    QList<vgsim::ProbeEntry> probes;
    int currentProbe = -1;
    QMap<QString, QString> settings;

    // Firmware update area.
    bool updErased = false;
    bool updProgramming = false;
    qint64 updExpected = 0;
    QByteArray updData;
    std::optional<QByteArray> updReady; // verified image, flashed at the next restart

    // Live stream.
    ClockTimer liveTimer;
    ClockTimer saveTimer;             // the technician pressing save while measuring
    std::optional<int> lastReading;   // the reading on the screen
    qint64 streamStart = 0; // when the stream started, on the clock
    qint64 streamTicks = 0; // readings (or lift-off checks) made since
    quint32 seq = 0;
    bool contact = true;
    qint64 phaseEnd = 0;
    double spotMm = 10.0;
    std::optional<int> lastSent; // command line: the last reading sent (nothing after a lift-off)
    bool ncSent = false;
};
