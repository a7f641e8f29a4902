#include "firmwareupdate.h"

#include "apperror.h"
#include "completion.h"
#include "connectionmanager.h"
#include "firmwareerror.h"
#include "linkerrors.h"

#include <QDateTime>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

FirmwareResult errorResult(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FirmwareError &error) {
        return FirmwareResult::error(error.message(), error.reason());
    } catch (...) {
        return FirmwareResult::error(errorMessage(failure));
    }
}

// The gauge answered in application mode: `same` only when it had exactly this version before.
FirmwareResult backInApplication(const DeviceIdentity &before, const DeviceIdentity &now)
{
    if (before.mode == u"app"_s && before.fwVersion == now.fwVersion)
        return FirmwareResult::same(now.fwVersion);
    return FirmwareResult::updated(before.fwVersion.isEmpty() ? std::nullopt : std::optional(before.fwVersion),
                                   now.fwVersion);
}

} // namespace

FirmwareUpdate::FirmwareUpdate(ConnectionManager &manager, Clock &clock)
    : m_manager(manager)
    , m_clock(clock)
{
}

QCoro::Task<FirmwareResult> FirmwareUpdate::update(QByteArray image, CancelToken cancel)
{
    const DeviceClientPtr client = m_manager.m_client;
    if (!client)
        throw DisconnectedError();
    QPointer<FirmwareUpdate> self(this);
    const DeviceIdentity before = m_manager.m_identity.value_or(DeviceIdentity());
    const qint64 waitMs = m_manager.m_transportKind == TransportKind::Ble ? kBleWaitMs : kUsbWaitMs;
    setFirmware(FirmwareProgress{u"erase"_s, 0, image.size(), QDateTime::currentMSecsSinceEpoch(), std::nullopt});

    FirmwareResult result;
    try {
        result = co_await transferAndRestart(client, std::move(image), cancel, before, waitMs);
    } catch (...) {
        result = errorResult(std::current_exception());
    }
    if (!self)
        co_return result;
    m_manager.m_expectClose = false;
    FirmwareProgress done = *m_firmware;
    done.phase = u"done"_s;
    done.result = result;
    setFirmware(done);
    co_return result;
}

void FirmwareUpdate::dismiss()
{
    if (m_firmware && m_firmware->isDone())
        setFirmware(std::nullopt);
}

QCoro::Task<FirmwareResult> FirmwareUpdate::transferAndRestart(DeviceClientPtr client, QByteArray image,
                                                               CancelToken cancel, DeviceIdentity before, qint64 waitMs)
{
    QPointer<FirmwareUpdate> self(this);
    if (m_manager.listening())
        co_await m_manager.stopListen();
    FirmwareUploadOptions options;
    options.cancel = cancel;
    options.onProgress = [self](const QString &phase, qint64 sent, qint64 total) {
        if (self)
            self->setPhase(phase, sent, total);
    };
    co_await client->firmwareUpload(std::move(image), options);
    if (!self)
        co_return FirmwareResult::lost();

    setPhase(u"reboot"_s, m_firmware->sent, m_firmware->total);
    m_manager.m_expectClose = true;
    co_await restart(client);
    if (!self)
        co_return FirmwareResult::lost();
    if (m_manager.m_client == client) {
        try {
            co_await client->disconnect(false);
        } catch (...) {
        }
        if (!self)
            co_return FirmwareResult::lost();
        m_manager.cleanUp();
    }
    setPhase(u"reconnect"_s, m_firmware->sent, m_firmware->total);
    co_return co_await waitForGauge(before, waitMs, cancel);
}

// The restart command, then until the link drops, but no longer than kRebootDropMs.
QCoro::Task<> FirmwareUpdate::restart(DeviceClientPtr client)
{
    const Completion<> dropped;
    const Remover stopWatching = client->onDisconnect([dropped](const CloseReason &) { dropped.complete(); });
    ClockTimer limit(m_clock);
    limit.start(kRebootDropMs, [dropped] { dropped.complete(); });
    std::exception_ptr failure;
    try {
        co_await client->reboot();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && client->isConnected())
        co_await dropped;
    stopWatching();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<FirmwareResult> FirmwareUpdate::waitForGauge(DeviceIdentity before, qint64 waitMs, CancelToken cancel)
{
    QPointer<FirmwareUpdate> self(this);
    const qint64 deadline = m_clock.now() + waitMs;
    const std::optional<QString> serialId = before.serialId.isEmpty() ? std::nullopt : std::optional(before.serialId);
    std::optional<QString> bootloader;
    co_await m_clock.sleep(kFirstPauseMs);
    while (self && m_clock.now() < deadline && !cancel.isCancelled()) {
        const std::optional<DeviceIdentity> found = co_await findGauge(serialId);
        if (!self)
            break;
        if (found && !found->isBootloader())
            co_return backInApplication(before, *found);
        if (found)
            bootloader = found->bootVersion;
        co_await m_clock.sleep(kPauseMs);
    }
    co_return bootloader ? FirmwareResult::inBootloader(*bootloader) : FirmwareResult::lost();
}

// One look for the gauge: its identity, or nothing. A gauge in application mode
// stays connected; one still in its bootloader is let go.
QCoro::Task<std::optional<DeviceIdentity>> FirmwareUpdate::findGauge(std::optional<QString> serialId)
{
    QPointer<FirmwareUpdate> self(this);
    TransportPtr transport;
    try {
        transport = co_await m_manager.m_reconnect(serialId);
    } catch (...) {
        // Nothing found this time.
    }
    if (!self || !transport)
        co_return std::nullopt;
    const bool opened = co_await m_manager.open(transport, ConnectionManager::Status::Connecting);
    if (!self)
        co_return std::nullopt;
    m_manager.clearError();
    if (!opened || !m_manager.m_identity)
        co_return std::nullopt;
    const DeviceIdentity identity = *m_manager.m_identity;
    if (identity.isBootloader())
        co_await m_manager.closeClient();
    co_return identity;
}

void FirmwareUpdate::setPhase(const QString &phase, qint64 sent, qint64 total)
{
    FirmwareProgress progress = *m_firmware;
    progress.phase = phase;
    progress.sent = sent;
    progress.total = total;
    setFirmware(progress);
}

void FirmwareUpdate::setFirmware(std::optional<FirmwareProgress> firmware)
{
    const bool wasBusy = busy();
    m_firmware = std::move(firmware);
    emit firmwareChanged();
    if (busy() != wasBusy)
        emit busyChanged();
}

QVariant FirmwareUpdate::firmwareValue() const
{
    return m_firmware ? QVariant::fromValue(*m_firmware) : QVariant();
}
