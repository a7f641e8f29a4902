// SPDX-License-Identifier: MIT
#include "virtualgaugeprivate.h"

#include <cmath>

using namespace vgsim;

namespace {

// Timing of the gauge's own work.
constexpr qint64 kDropAfterRestartMs = 200;   // the USB link goes away after a restart command
constexpr qint64 kBootMs = 2000;              // a restart without a new image
constexpr qint64 kPaceTickMs = 10;            // output pacing of a slow link
constexpr qsizetype kLiveBacklog = 4096;      // a slow link's backlog beyond which readings are skipped
constexpr qsizetype kMaxLine = 65536;         // a longer line without an end is dropped
constexpr qsizetype kV1DropAfterBytes = 4096; // a pulled cable during a command-line image stream
constexpr double kTrueVelocity = 5920;        // the sample plate is carbon steel

const QByteArray kCliEnd = QByteArrayLiteral("\r\n");

bool isVersion(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]+)+$"));
    return pattern.match(text).hasMatch();
}

// "at least": part by part from the left, a missing part counting as 0.
bool versionAtLeast(const QString &version, const QString &than)
{
    const QStringList a = version.split(u'.');
    const QStringList b = than.split(u'.');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i].toInt() : 0;
        const int y = i < b.size() ? b[i].toInt() : 0;
        if (x != y)
            return x > y;
    }
    return true;
}

int majorOf(const QString &version)
{
    return version.section(u'.', 0, 0).toInt();
}

} // namespace

VirtualGauge::Private::Private(Clock &clock_, SimOptions options_)
    : clock(clock_)
    , options(std::move(options_))
    , rng(options.seed)
    , paceTimer(clock_)
    , liveTimer(clock_)
    , saveTimer(clock_)
{
    using Firmware = SimOptions::Firmware;
    // Without options, the bootloader is 2.4 and the application is 2.5.0 or, for
    // command-line-only firmware, 1.7.2.
    bootVersion = options.bootVersion.isEmpty() ? QStringLiteral("2.4") : options.bootVersion;
    appSpeaksV2 = options.firmware != Firmware::CommandLineOnly;
    appVersion = !options.fwVersion.isEmpty() ? options.fwVersion
                 : appSpeaksV2               ? QStringLiteral("2.5.0")
                                             : QStringLiteral("1.7.2");
    appValid = options.firmware != Firmware::Bootloader;
    // Bootloader-only firmware starts in the bootloader, which does not echo commands.
    mode = appValid ? Mode::CommandLine : Mode::Bootloader;
    echo = mode != Mode::Bootloader;
    busyProbesLeft = options.busyProbes;
    badVerifyLeft = options.badVerify;
    memoryScreen = options.memoryScreenOpen;
    msc = options.usbDriveOn;
    accessory = options.accessory;

    timeBase = QDateTime::currentDateTime();
    // Milliseconds are dropped so the gauge's clock starts on a whole second.
    timeBase.setTime(QTime(timeBase.time().hour(), timeBase.time().minute(), timeBase.time().second()));
    // timeBase and timeRef form a pair: set_date and set_time replace both together.
    timeRef = clock.now();
    batteryRef = clock.now();

    speeds = speedCatalogue();
    // The catalogue must hold an entry of category "ferum"; the result is dereferenced without
    // checking.
    const SpeedEntry &steel = *std::find_if(speeds.cbegin(), speeds.cend(), [](const SpeedEntry &e) { return e.cat == u"ferum"; });
    speedV = steel.v;
    speedId = steel.id;
    probes = {ProbeEntry{5, 12345, 0, 85, 40}, ProbeEntry{2, 23456, 0, 110, 36}};
    currentProbe = 0;
    settings = defaultSettings(options.lang);

    // Without a storage root, a temporary folder is used; tempDir owns it, and removeOwnStorage
    // deletes only this folder.
    if (options.storageRoot.isEmpty()) {
        tempDir = std::make_unique<QTemporaryDir>();
        root = tempDir->path();
    } else {
        root = options.storageRoot;
    }
    installRequests();
    storage = std::make_unique<SimStorage>(root, *this);
    storage->seed(options.seed);
    storage->install(requests, options.maxChunk);
}

VirtualGauge::Private::~Private()
{
    // Scheduled callbacks capture this, so every pending one is cancelled before the object goes.
    cancelLater();
}

// ---------------------------------------------------------------- output

void VirtualGauge::Private::later(qint64 ms, std::function<void()> callback)
{
    // The handle is shared because the callback must know its own handle, which exists only after
    // schedule returns; the callback removes it from pending before running, so cancelLater never
    // cancels one that already ran.
    auto handle = std::make_shared<Clock::Handle>(0);
    *handle = clock.schedule(ms, [this, handle, callback = std::move(callback)] {
        pending.erase(*handle);
        callback();
    });
    pending.insert(*handle);
}

void VirtualGauge::Private::cancelLater()
{
    for (const Clock::Handle handle : pending)
        clock.cancel(handle);
    pending.clear();
}

void VirtualGauge::Private::write(const QByteArray &bytes, std::function<void()> after)
{
    // While restarting or unplugged, the bytes and their after callback are both dropped.
    if (mode == Mode::Restarting || unplugged)
        return;
    // Without a byte rate, bytes go out at once and after runs before write returns.
    if (!options.bytesPerSecond) {
        if (send && !bytes.isEmpty())
            send(bytes);
        if (after)
            after();
        return;
    }
    out.push_back({bytes, std::move(after)});
    if (!paceTimer.isActive()) {
        // A new burst starts with no leftover fractional credit from an earlier one.
        paceCredit = 0;
        paceTimer.startRepeating(kPaceTickMs, [this] { paceTick(); });
    }
}

void VirtualGauge::Private::writeLater(qint64 ms, const QByteArray &bytes, std::function<void()> after)
{
    if (ms <= 0) {
        write(bytes, std::move(after));
        return;
    }
    // The session at scheduling time is captured; a reset, restart or boot in between makes the
    // delayed write a no-op.
    later(ms, [this, bytes, after = std::move(after), at = session]() mutable {
        if (at == session)
            write(bytes, std::move(after));
    });
}

void VirtualGauge::Private::paceTick()
{
    // Credit accrues per tick and its fraction carries over: at 960 B/s a tick gives 9.6, so 9
    // bytes go and 0.6 remains; the next tick has 10.2, so 10 go.
    paceCredit += double(*options.bytesPerSecond) * kPaceTickMs / 1000.0;
    qsizetype budget = qsizetype(paceCredit);
    paceCredit -= double(budget);
    QByteArray chunk;
    std::vector<std::function<void()>> afters;
    // An item can be split across ticks; its callback runs only once its last byte is in the
    // chunk.
    while (budget > 0 && !out.empty()) {
        OutItem &item = out.front();
        const qsizetype n = std::min(budget, item.bytes.size());
        chunk += item.bytes.left(n);
        item.bytes.remove(0, n);
        budget -= n;
        if (item.bytes.isEmpty()) {
            if (item.after)
                afters.push_back(std::move(item.after));
            out.pop_front();
        }
    }
    // Empty items (a callback alone) go with the bytes before them.
    while (!out.empty() && out.front().bytes.isEmpty()) {
        if (out.front().after)
            afters.push_back(std::move(out.front().after));
        out.pop_front();
    }
    if (out.empty())
        paceTimer.stop();
    if (send && !chunk.isEmpty())
        send(chunk);
    // A callback may reset the session, for example by dropping the link; the remaining callbacks
    // then belong to a dead session and are skipped.
    const quint64 at = session;
    for (auto &after : afters) {
        if (at != session)
            break;
        after();
    }
}

qsizetype VirtualGauge::Private::backlog() const
{
    qsizetype n = 0;
    for (const OutItem &item : out)
        n += item.bytes.size();
    return n;
}

void VirtualGauge::Private::sendEvent(const QString &name, const SimFields &fields)
{
    // Events exist only in protocol v2; during a request they join that answer's buffer, so they
    // never land inside an answer and share its delay.
    if (mode != Mode::ProtocolV2)
        return;
    const QByteArray line = simEventLine(name, fields, lineEnd());
    if (current)
        current->bytes += line;
    else
        write(line);
}

// ---------------------------------------------------------------- input

void VirtualGauge::Private::processInput()
{
    const quint64 at = session;
    // Stops when a handled line ended the session; resetSession clears the input anyway.
    while (!input.isEmpty() && at == session) {
        if (mode == Mode::Restarting) {
            input.clear();
            return;
        }
        // During an image stream, bytes up to 'x' go to the stream and the 'x' is consumed;
        // without an 'x', all pending input is image data.
        if (fwStream) {
            // Image bytes up to the end marker "x".
            const qsizetype end = input.indexOf('x');
            const QByteArray part = end < 0 ? std::exchange(input, QByteArray()) : input.left(end);
            if (end >= 0)
                input.remove(0, end + 1);
            streamData(part, end >= 0);
            continue;
        }
        if (mode == Mode::ProtocolV2) {
            if (pendingData) {
                // A fwud_data payload takes exactly the announced number of bytes, newlines
                // included, possibly across several receive calls.
                const qsizetype n = std::min(pendingDataLength - pendingData->payload.size(), input.size());
                pendingData->payload += input.left(n);
                input.remove(0, n);
                if (pendingData->payload.size() == pendingDataLength)
                    handleRequest(*std::exchange(pendingData, std::nullopt));
                continue;
            }
            const qsizetype end = input.indexOf('\n');
            if (end < 0)
                break;
            const QByteArray line = input.left(end);
            input.remove(0, end + 1);
            v2Line(line);
            continue;
        }
        // On the command line, either CR or LF ends a line; "\r\n" leaves an empty line that
        // cliLine ignores.
        qsizetype end = -1;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (input[i] == '\n' || input[i] == '\r') {
                end = i;
                break;
            }
        }
        if (end < 0)
            break;
        const QByteArray line = input.left(end);
        input.remove(0, end + 1);
        cliLine(line);
    }
    // An unterminated line longer than 64 KiB is thrown away, but not while image or payload bytes
    // are expected.
    if (input.size() > kMaxLine && !fwStream && !pendingData)
        input.clear();
}

QByteArray VirtualGauge::Private::banner() const
{
    if (mode == Mode::Bootloader)
        return options.model.toUtf8() + " Bootloader v" + bootVersion.toUtf8();
    return "Qor VgCli v" + QByteArray(appSpeaksV2 ? "2.1" : "1.3");
}

QList<QByteArray> VirtualGauge::Private::helpLines() const
{
    QList<QByteArray> lines = {"Available commands:", "  - help           show this list", "  - version        show the version"};
    if (mode == Mode::Bootloader) {
        // Only bootloaders from 2.4 list get_device and hw_version, matching knowsDevice.
        if (versionAtLeast(bootVersion, QStringLiteral("2.4"))) {
            lines += "  - get_device     show the model";
            lines += "  - hw_version     show the board revision";
        }
    } else {
        lines += {"  - echo on|off    echo commands back",
                  "  - get_device     show the model",
                  "  - get_serial_id  show the serial number",
                  "  - fw_version     show the firmware version",
                  "  - hw_version     show the board revision",
                  "  - listen on      send each new reading; x stops",
                  "  - set_date       set_date DD.MM.YY",
                  "  - set_time       set_time HH:MM:SS"};
    }
    lines += {"  - fwud_erase     erase the firmware update area",
              "  - fwud_prog      receive a firmware image; the byte x ends it",
              "  - reboot         restart the device"};
    if (mode != Mode::Bootloader && appSpeaksV2)
        lines += "  - proto 2        switch to protocol v2";
    return lines;
}

void VirtualGauge::Private::cliAnswer(const QList<QByteArray> &lines, qint64 extraMs, std::function<void()> after)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + kCliEnd;
    // The lateAnswerMs fault delays every command-line answer on top of its own delay.
    writeLater(extraMs + options.lateAnswerMs.value_or(0), bytes, std::move(after));
}

void VirtualGauge::Private::cliLine(const QByteArray &raw)
{
    if (raw.isEmpty())
        return;
    // The raw line is echoed before its answer, ahead of any delay.
    if (echo)
        write(raw + kCliEnd);
    // simplified collapses spaces, so "listen   on" matches "listen on".
    const QString line = QString::fromUtf8(raw).simplified();
    QList<QByteArray> answer;
    if (mode == Mode::Bootloader)
        bootloaderCommand(line, answer);
    else
        appCommand(line, answer);
    if (!answer.isEmpty())
        cliAnswer(answer);
}

void VirtualGauge::Private::appCommand(const QString &line, QList<QByteArray> &answer)
{
    static const QRegularExpression datePattern(QStringLiteral("^set_date ([0-9]{2})\\.([0-9]{2})\\.([0-9]{2})$"));
    static const QRegularExpression timePattern(QStringLiteral("^set_time ([0-9]{2}):([0-9]{2}):([0-9]{2})$"));
    // Firmware without v2 treats "proto 2" as an unknown command.
    if (line == u"proto 2" && appSpeaksV2) {
        // The probe's answer is a protocol v2 line and never late.
        if (busyProbesLeft > 0) {
            --busyProbesLeft;
            write("0 ERR busy" + lineEnd());
            return;
        }
        // Entering v2 ends a command-line live stream.
        stopStream();
        listening = false;
        mode = Mode::ProtocolV2;
        // The probe's answer is written directly, so lateAnswerMs never delays it.
        write("0 OK proto=2" + lineEnd());
    } else if (line == u"proto 1" && appSpeaksV2) {
        // "proto 1" is acknowledged but leaves the mode as it is.
        write("0 OK proto=1" + lineEnd());
    } else if (line == u"help") {
        answer = helpLines();
    } else if (line == u"version") {
        answer = {banner()};
    } else if (line == u"echo off") {
        echo = false;
        answer = {"echo disabled"};
    } else if (line == u"echo on") {
        echo = true;
        answer = {"echo enabled"};
    } else if (line == u"get_device") {
        answer = {options.model.toUtf8()};
    } else if (line == u"get_serial_id") {
        answer = {options.serialId.toUtf8()};
    } else if (line == u"fw_version") {
        answer = {appVersion.toUtf8()};
    } else if (line == u"hw_version") {
        answer = {options.hwVersion.toUtf8()};
    } else if (line == u"listen on") {
        answer = {"start"};
        if (!listening) {
            listening = true;
            startStream();
        }
    } else if (line == u"x") {
        answer = {"listen off"};
        if (listening) {
            listening = false;
            stopStream();
        }
    } else if (const auto m = datePattern.match(line); m.hasMatch()) {
        // Day, month and two-digit year 20YY; an impossible date such as 31.02.25 is refused.
        const QDate date(2000 + m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (date.isValid()) {
            // Only the date changes; the gauge keeps its current time of day.
            timeBase = QDateTime(date, gaugeTime().time());
            timeRef = clock.now();
            answer = {"success"};
        } else {
            answer = {"error: bad date"};
        }
    } else if (const auto m = timePattern.match(line); m.hasMatch()) {
        const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (time.isValid()) {
            timeBase = QDateTime(gaugeTime().date(), time);
            timeRef = clock.now();
            answer = {"success"};
        } else {
            answer = {"error: bad time"};
        }
    } else if (line == u"fwud_erase" || line == u"fwud_prog" || line == u"reboot") {
        bootloaderCommand(line, answer);
    } else {
        // An unknown command answers with the error line followed by the full help.
        answer = QList<QByteArray>{"Unknown command: " + line.toUtf8()} + helpLines();
    }
}

// Also the firmware transfer and restart of the application's command line.
void VirtualGauge::Private::bootloaderCommand(const QString &line, QList<QByteArray> &answer)
{
    // A bootloader older than 2.4 does not know get_device or hw_version; they fall to the last
    // branch, which answers with the banner and help.
    const bool knowsDevice = mode != Mode::Bootloader || versionAtLeast(bootVersion, QStringLiteral("2.4"));
    if (line == u"version") {
        answer = {"bootloader v" + bootVersion.toUtf8()};
    } else if (line == u"help") {
        answer = helpLines();
    } else if (line == u"get_device" && knowsDevice) {
        answer = {options.model.toUtf8()};
    } else if (line == u"hw_version" && knowsDevice) {
        answer = {options.hwVersion.toUtf8()};
    } else if (line == u"fwud_erase") {
        // Erasing aborts any transfer and forgets a verified image; "success" comes after
        // kUpdateEraseMs, written directly rather than through answer.
        abortUpdate();
        updReady.reset();
        updErased = true;
        cliAnswer({"success"}, kUpdateEraseMs);
    } else if (line == u"fwud_prog") {
        // Each erase allows one fwud_prog, because updErased is cleared when streaming begins.
        if (!updErased) {
            answer = {"error: erase first"};
            return;
        }
        updErased = false;
        updData.clear();
        fwStream = true;
        answer = {"ready"};
    } else if (line == u"reboot") {
        restart();
    } else {
        answer = QList<QByteArray>{banner()} + helpLines();
    }
}

void VirtualGauge::Private::streamData(const QByteArray &bytes, bool end)
{
    updData += bytes;
    // The drop fault fires once per gauge, after 4096 image bytes, or at the end marker for a
    // shorter image.
    if (options.dropDuringTransfer && !dropTransferFired && (updData.size() >= kV1DropAfterBytes || end)) {
        dropTransferFired = true;
        dropLink();
        return;
    }
    if (!end)
        return;
    fwStream = false;
    QByteArray image = std::exchange(updData, QByteArray());
    // Line breaks are removed, so the CRLF-split hex lines of firmwareImage join into one hex
    // text.
    image.replace('\r', QByteArray()).replace('\n', QByteArray());
    // The image is refused if empty, not hex, larger than the update zone, or while the bad-verify
    // fault has images left.
    if (image.isEmpty() || !isHexText(image) || image.size() > kUpdateZone || failVerify()) {
        cliAnswer({"error: bad image"}, kUpdateVerifyMs);
        return;
    }
    // The image is kept as hex text and decoded only at boot.
    updReady = image;
    cliAnswer({"ok"}, kUpdateVerifyMs);
}

void VirtualGauge::Private::v2Line(const QByteArray &raw)
{
    QByteArray bytes = raw;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.isEmpty())
        return;
    const QString line = QString::fromUtf8(bytes);
    // A repeated probe while already in v2 is answered again; it would not parse as a request,
    // since "proto" is no id.
    if (line == u"proto 2") {
        // The detection probe of a program that reconnects.
        write("0 OK proto=2" + lineEnd());
        return;
    }
    std::optional<SimRequest> request = SimRequest::parse(line);
    if (!request)
        return;
    // A fwud_data whose first argument is accepted as a length (at most kUpdateZone) waits for its
    // payload; otherwise it goes to the handler like any request.
    if (request->command == u"fwud_data" && !request->args.isEmpty()) {
        if (const auto length = wholeNumber(request->args.first(), kUpdateZone)) {
            pendingData = std::move(request);
            pendingDataLength = *length;
            if (pendingDataLength == 0)
                handleRequest(*std::exchange(pendingData, std::nullopt));
            return;
        }
    }
    handleRequest(std::move(*request));
}

void VirtualGauge::Private::handleRequest(SimRequest request)
{
    ++v2Requests;
    // With dropAfterRequests = 3, the fourth request gets no answer and the link drops.
    if (options.dropAfterRequests && !dropAfterFired && v2Requests > *options.dropAfterRequests) {
        dropAfterFired = true;
        dropLink();
        return;
    }
    // Current gathers the whole answer, so faults, delay and a cut act on it as one unit.
    current = Current();
    current->prefix = QByteArray::number(request.id) + ' ';
    {
        SimAnswer answer(request.id, [this](const QByteArray &bytes) { answerBytes(bytes); }, lineEnd());
        if (const SimRequests::Handler *handler = requests.find(request.command))
            (*handler)(request, answer);
        else
            answer.err(QStringLiteral("unknown"), request.command);
        // A handler that returns without ok or err is closed with "ERR io", unless the fault cut
        // the answer.
        if (!answer.finished() && !current->cut)
            answer.err(QStringLiteral("io"));
    }
    Current done = std::move(*current);
    current.reset();
    if (done.cut) {
        // A cut answer sends what it holds, the part before the cut, then drops the link.
        writeLater(done.delayMs, done.bytes, [this] { dropLink(); });
        return;
    }
    writeLater(done.delayMs + options.lateAnswerMs.value_or(0), done.bytes, std::move(done.after));
}

// Every byte of an answer passes here, which lets the faults act on its lines and blocks.
void VirtualGauge::Private::answerBytes(const QByteArray &bytes)
{
    Current &c = *current;
    if (c.cut)
        return;
    // The write after a BIN header line is the block itself.
    if (c.expectBlock) {
        c.expectBlock = false;
        ++blocksSent;
        QByteArray block = bytes;
        // blocksSent is never reset by resetSession, so corruptBlock = 2 flips the middle byte of
        // the second block since the gauge was created.
        if (options.corruptBlock && blocksSent == *options.corruptBlock && !block.isEmpty())
            block[block.size() / 2] = char(block[block.size() / 2] ^ 0x5a);
        if (options.dropDuringTransfer && !dropTransferFired && block.size() >= 2) {
            dropTransferFired = true;
            // Half the block goes out and the rest of the answer is discarded.
            c.bytes += block.left(block.size() / 2);
            c.cut = true;
            return;
        }
        c.bytes += block;
        return;
    }
    // With the eventsBetweenRows fault, a periph event goes between a row and whatever follows it.
    if (options.eventsBetweenRows && c.rowOpen)
        c.bytes += simEventLine(QStringLiteral("periph"), periphFields(), lineEnd());
    c.rowOpen = bytes.startsWith(c.prefix + '*');
    c.expectBlock = bytes.startsWith(c.prefix + "BIN ");
    c.bytes += bytes;
}

// ---------------------------------------------------------------- requests
// The groups install themselves from virtualgauge_<group>.cpp.

int VirtualGauge::Private::liveProbeType() const
{
    // No current probe (-1) gives the default probe type.
    return currentProbe >= 0 ? probes[currentProbe].type : kDefaultProbeType;
}

bool VirtualGauge::Private::liveEee() const
{
    const ProbeTemplate &t = probeTemplate(liveProbeType());
    // A probe gets the eee mode when its type allows only that mode, or when it supports it and
    // setting "eee" is "1".
    return t.eeOnly || (t.ee && settings.value(QStringLiteral("eee")) == u"1");
}

SimFields VirtualGauge::Private::params() const
{
    return {{QStringLiteral("v"), QString::number(speedV)},
            {QStringLiteral("p"), QString::number(liveProbeType())},
            {QStringLiteral("e"), liveEee() ? QStringLiteral("1") : QStringLiteral("0")}};
}

void VirtualGauge::Private::sendCfg()
{
    sendEvent(QStringLiteral("cfg"), params());
}

void VirtualGauge::Private::installRequests()
{
    installDeviceRequests();
    installVelocityRequests();
    installProbeRequests();
    installSettingsRequests();
    installFirmwareRequests();
}

void VirtualGauge::Private::addRequest(const char *name, SimRequests::Handler handler)
{
    requests.add(QString::fromLatin1(name), std::move(handler));
}

// Changes that write the gauge's files wait while the PC has its USB drive.
bool VirtualGauge::Private::refuseWhileDriveOn(SimAnswer &answer) const
{
    if (!msc)
        return false;
    answer.err(QStringLiteral("denied"), QStringLiteral("msc"));
    return true;
}

// ---------------------------------------------------------------- live readings

void VirtualGauge::Private::startStream()
{
    // Example: liveRate 20 gives a 50 ms timer; very high rates are held at 1 ms.
    const qint64 interval = std::max<qint64>(1, qRound64(1000.0 / options.liveRate));
    contact = true;
    // Each stream starts with the probe in contact for 3 to 9 seconds.
    phaseEnd = clock.now() + std::uniform_int_distribution<qint64>(3000, 9000)(rng);
    lastSent.reset();
    ncSent = false;
    streamStart = clock.now();
    streamTicks = 0;
    liveTimer.startRepeating(interval, [this] { streamDue(); });
    lastReading.reset();
    if (options.saveEverySeconds)
        saveTimer.startRepeating(qRound64(*options.saveEverySeconds * 1000), [this] { saveShownReading(); });
}

// Sends every reading that is due by now, so a late timer never lowers the rate.
void VirtualGauge::Private::streamDue()
{
    // Example: liveRate 10 and 1250 ms since the start make 12 readings due; missed ones are sent
    // at once.
    const auto due = qint64(double(clock.now() - streamStart) * options.liveRate / 1000.0);
    // A reading that stops the timer, such as one that drops the link, ends the catch-up.
    while (streamTicks < due && liveTimer.isActive()) {
        ++streamTicks;
        streamTick();
    }
}

void VirtualGauge::Private::stopStream()
{
    liveTimer.stop();
    saveTimer.stop();
}

// Saves the reading on the screen into the active points file, as the save key does.
void VirtualGauge::Private::saveShownReading()
{
    // While the probe is lifted there is no reading, so nothing is saved.
    if (!lastReading)
        return;
    // The answer is ignored; storage gives nothing while the USB drive is on.
    storage->saveReading(*lastReading, speedV, liveEee() ? 1 : 0, liveProbeType());
}

// The probe sits on a spot of the plate for some seconds, then is lifted and put
// on the next spot; the reading follows the velocity set against the plate's own.
std::optional<int> VirtualGauge::Private::sample()
{
    const qint64 now = clock.now();
    if (now >= phaseEnd) {
        // Contact and lift alternate: contact on a new spot near 10 mm (±0.4) for 3 to 9 s, then a
        // lift of 0.4 to 1.5 s.
        contact = !contact;
        if (contact) {
            spotMm = 10.0 + std::uniform_real_distribution<double>(-0.4, 0.4)(rng);
            phaseEnd = now + std::uniform_int_distribution<qint64>(3000, 9000)(rng);
        } else {
            phaseEnd = now + std::uniform_int_distribution<qint64>(400, 1500)(rng);
        }
    }
    if (!contact)
        return std::nullopt;
    const double noise = std::normal_distribution<double>(0, 0.8)(rng);
    // The result is in hundredths of a millimetre: a 10 mm spot at speedV 5920 gives 1000, at 2960
    // gives 500, plus noise, never below 0.
    return std::max(0, int(std::lround(spotMm * speedV / kTrueVelocity * 100 + noise)));
}

void VirtualGauge::Private::streamTick()
{
    const std::optional<int> reading = sample();
    lastReading = reading;
    if (mode == Mode::ProtocolV2) {
        if (!reading) {
            // One nc event is sent per lift, not one per tick.
            if (!ncSent)
                write(simEventLine(QStringLiteral("nc"), {}, lineEnd()));
            ncSent = true;
            return;
        }
        ncSent = false;
        // seq counts every contact reading, including skipped ones, so the host sees gaps.
        ++seq;
        // A slow link's buffer overflows: the reading is lost, its number stays counted.
        if (options.bytesPerSecond && backlog() > kLiveBacklog)
            return;
        SimFields fields = {{QStringLiteral("t"), QString::number(*reading)}};
        fields += params();
        fields.append({QStringLiteral("seq"), QString::number(seq)});
        write(simEventLine(QStringLiteral("m"), fields, lineEnd()));
        return;
    }
    // The command line sends a line only when the reading changes.
    if (!reading) {
        if (!ncSent)
            write("nc" + kCliEnd);
        ncSent = true;
        // Clearing lastSent makes the first reading after a lift always go out, even if it equals
        // the one before.
        lastSent.reset();
        return;
    }
    ncSent = false;
    if (lastSent == *reading)
        return;
    lastSent = *reading;
    if (options.bytesPerSecond && backlog() > kLiveBacklog)
        return;
    write("c " + QByteArray::number(*reading) + kCliEnd);
}

// ---------------------------------------------------------------- restarts and links

void VirtualGauge::Private::resetSession()
{
    // The new session number invalidates delayed writes and paced callbacks from before.
    ++session;
    input.clear();
    out.clear();
    paceTimer.stop();
    current.reset();
    pendingData.reset();
    fwStream = false;
    listening = false;
    live = false;
    stopStream();
    abortUpdate();
    // Protocol v2 falls back to the command line; the bootloader stays in the bootloader.
    if (mode == Mode::ProtocolV2)
        mode = Mode::CommandLine;
    echo = mode != Mode::Bootloader;
}

// The cable comes out: the host notices a moment later, never in the middle of
// the call that delivered its bytes.
void VirtualGauge::Private::dropLink()
{
    resetSession();
    // unplugged blocks input and output until the scheduled callback, which runs only after the
    // current call has returned.
    unplugged = true;
    later(0, [this] {
        unplugged = false;
        if (onDrop) {
            // The handler is called through a copy, so it stays valid even if it calls setOnDrop.
            const auto notify = onDrop;
            notify();
        }
    });
}

void VirtualGauge::Private::restart()
{
    resetSession();
    mode = Mode::Restarting;
    // While restarting, all input and output are dropped; live reading numbers start again at 1.
    seq = 0;
    // The host loses the link after 200 ms whether or not the gauge comes back.
    later(kDropAfterRestartMs, [this] {
        if (onDrop) {
            const auto notify = onDrop;
            notify();
        }
    });
    // With the neverBack option, a restart that flashes an image stays in Restarting forever.
    if (updReady && options.neverBack)
        return; // the flashing never ends
    later(updReady ? options.flashMs : kBootMs, [this] { boot(); });
}

void VirtualGauge::Private::boot()
{
    // A restart without an image returns to the application, or to the bootloader if there is
    // none.
    mode = appValid ? Mode::CommandLine : Mode::Bootloader;
    if (updReady) {
        const QByteArray image = QByteArray::fromHex(*updReady);
        std::optional<QString> version;
        // An odd number of hex digits is no whole byte string, so it gets no version and the gauge
        // stays in the bootloader.
        if (updReady->size() % 2 == 0) {
            if (image.startsWith("VGFW ")) {
                const QStringList header = QString::fromLatin1(image.left(image.indexOf('\n'))).split(u' ');
                // The header "VGFW model version" must name this model and a dotted version;
                // otherwise the image is refused and the gauge stays in the bootloader.
                if (header.size() == 3 && header[1] == options.model && isVersion(header[2]))
                    version = header[2];
            } else {
                // An image without the header: taken as the next patch release.
                QStringList parts = (appVersion.isEmpty() ? QStringLiteral("2.0.0") : appVersion).split(u'.');
                // Example: 2.5.0 becomes 2.5.1.
                parts.last() = QString::number(parts.last().toInt() + 1);
                version = parts.join(u'.');
            }
        }
        updReady.reset();
        if (version) {
            appValid = true;
            appVersion = *version;
            // Firmware with major version 2 or above speaks protocol v2.
            appSpeaksV2 = majorOf(*version) >= 2;
            mode = Mode::CommandLine;
        } else {
            mode = Mode::Bootloader;
        }
    }
    echo = mode != Mode::Bootloader;
    ++session;
    if (onBoot) {
        const auto notify = onBoot;
        notify();
    }
}

// The final check of a received image fails while the fault has images left.
bool VirtualGauge::Private::failVerify()
{
    if (badVerifyLeft == 0)
        return false;
    --badVerifyLeft;
    return true;
}

void VirtualGauge::Private::abortUpdate()
{
    updProgramming = false;
    updExpected = 0;
    updData.clear();
    fwStream = false;
}

// ---------------------------------------------------------------- public

VirtualGauge::VirtualGauge(Clock &clock, SimOptions options)
    : d(std::make_unique<Private>(clock, std::move(options)))
{
}

VirtualGauge::~VirtualGauge() = default;

void VirtualGauge::setSend(Send send)
{
    d->send = std::move(send);
}

void VirtualGauge::setOnDrop(std::function<void()> onDrop)
{
    d->onDrop = std::move(onDrop);
}

void VirtualGauge::setOnBoot(std::function<void()> onBoot)
{
    d->onBoot = std::move(onBoot);
}

void VirtualGauge::receive(QByteArrayView bytes)
{
    // Bytes arriving while restarting or unplugged are lost, not buffered.
    if (d->mode == Mode::Restarting || d->unplugged)
        return;
    d->input.append(bytes);
    d->processInput();
}

const SimOptions &VirtualGauge::options() const
{
    return d->options;
}

QString VirtualGauge::storageRoot() const
{
    return d->root;
}

void VirtualGauge::removeOwnStorage()
{
    if (d->tempDir)
        d->tempDir->remove();
}

void VirtualGauge::hostOpened()
{
    // Opening the port shows the banner; a restarting gauge says nothing.
    if (d->mode == Mode::CommandLine)
        d->write(kCliEnd + d->banner() + kCliEnd + "Type help for the list of commands." + kCliEnd);
    else if (d->mode == Mode::Bootloader)
        d->write(d->banner() + kCliEnd);
}

void VirtualGauge::pullCable()
{
    // A pull during a restart, or while already unplugged, does nothing.
    if (d->mode != Mode::Restarting && !d->unplugged)
        d->dropLink();
}

void VirtualGauge::setMemoryScreenOpen(bool open)
{
    d->memoryScreen = open;
}

void VirtualGauge::setAccessory(const QString &conn, const QString &name)
{
    d->accessory = conn;
    d->accessoryName = name;
    d->sendEvent(QStringLiteral("periph"), d->periphFields());
}

void VirtualGauge::setCharger(const QString &state, const QString &limit)
{
    // chargerLost counts changes into config_lost from another state; the first state ever
    // reported is not counted.
    if (!d->chargerState.isEmpty() && state != d->chargerState && state == u"config_lost")
        ++d->chargerLost;
    d->chargerState = state;
    d->chargerLimit = limit;
    d->sendEvent(QStringLiteral("periph"), d->periphFields());
}

VirtualGauge::Mode VirtualGauge::mode() const
{
    return d->mode;
}

QString VirtualGauge::firmwareVersion() const
{
    // Empty while there is no valid application.
    return d->appValid ? d->appVersion : QString();
}

QByteArray VirtualGauge::firmwareImage(const QString &model, const QString &version, int bodyBytes)
{
    QByteArray bytes = "VGFW " + model.toLatin1() + ' ' + version.toLatin1() + '\n';
    // The body is seeded from model and version, so the same arguments always give the same image.
    std::mt19937 rng(qHash(model + version));
    for (int i = 0; i < bodyBytes; ++i)
        bytes += char(rng() & 0xff);
    const QByteArray hex = bytes.toHex().toUpper();
    QByteArray text;
    // Uppercase hex, 64 characters (32 bytes) per CRLF line, as the command-line transfer sends
    // it.
    for (qsizetype i = 0; i < hex.size(); i += 64)
        text += hex.mid(i, 64) + "\r\n";
    return text;
}
