// SPDX-License-Identifier: MIT
#include "firmwareupdate.h"

#include "apperror.h"
#include "completion.h"
#include "connectionmanager.h"
#include "firmwareerror.h"
#include "fwudimage.h"
#include "linkerrors.h"
#include "localization.h"

#include <QDateTime>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Rethrows the failure to sort it: a FirmwareError keeps its own message and reason in the result,
// and anything else becomes an error result carrying only its message text.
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
    // Example: before in mode "app" with 1.2 and now 1.2 gives `same`. Before in any other mode,
    // or with another version, gives `updated` from the earlier version, or from nothing when none
    // was known.
    if (before.mode == u"app"_s && before.fwVersion == now.fwVersion)
        return FirmwareResult::same(now.fwVersion);
    return FirmwareResult::updated(before.fwVersion.isEmpty() ? std::nullopt : std::optional(before.fwVersion),
                                   now.fwVersion);
}

// Another gauge answered where the updated one was looked for.
bool isAnotherGauge(const DeviceIdentity &found, const std::optional<QString> &serialId)
{
    // Only when both serial numbers are known and differ; a gauge that reports no serial, or a
    // wanted serial of nothing, never counts as another gauge.
    return serialId && !found.serialId.isEmpty() && found.serialId != *serialId;
}

} // namespace

FirmwareUpdate::FirmwareUpdate(ConnectionManager &manager, Clock &clock)
    : m_manager(manager)
    , m_clock(clock)
{
}

bool FirmwareUpdate::restarting() const
{
    // Both phases come after the transfer, so the update is then only waiting for the restart and
    // the reconnection.
    return busy() && (m_firmware->phase == u"reboot" || m_firmware->phase == u"reconnect");
}

QCoro::Task<FirmwareResult> FirmwareUpdate::update(QByteArray image, CancelToken cancel)
{
    // The client is taken once here; the transfer and the restart keep using this pointer even if
    // the manager later drops or replaces its own.
    const DeviceClientPtr client = m_manager.m_client;
    if (!client)
        throw DisconnectedError();
    if (busy())
        throw AppError(translate(u"fw.err.running"_s));
    // Guards the object across the awaits: when it is destroyed meanwhile, the result is still
    // returned but finish() is not called.
    QPointer<FirmwareUpdate> self(this);
    const DeviceIdentity before = m_manager.m_identity.value_or(DeviceIdentity());
    // A Bluetooth gauge gets 120 s to come back and a USB one 90 s; this is measured from the
    // start of the wait, not from the start of the update.
    const qint64 waitMs = m_manager.m_transportKind == TransportKind::Ble ? kBleWaitMs : kUsbWaitMs;
    m_cancel = cancel;
    // Entering the "erase" phase makes busy() true here, so a second update() refused above cannot
    // start until this one reaches "done".
    setFirmware(FirmwareProgress{u"erase"_s, 0, image.size(), QDateTime::currentMSecsSinceEpoch(), std::nullopt});

    FirmwareResult result;
    try {
        // Every failure after the checks above is caught here and turned into an error result, so
        // callers see exceptions only for the missing client or the refused second run.
        result = co_await transferAndRestart(client, std::move(image), cancel, before, waitMs);
    } catch (...) {
        result = errorResult(std::current_exception());
    }
    if (self)
        finish(result);
    co_return result;
}

QCoro::Task<> FirmwareUpdate::stop()
{
    if (!busy())
        co_return;
    // Cancelling stops the transfer at its next check, and completing m_wake ends a pause between
    // looks early so the wait loop sees the cancellation at once.
    m_cancel.cancel();
    if (m_wake)
        m_wake->complete();
    // Each stop() call queues its own completion; finish() completes them all, so several stop()
    // calls all return when the update ends.
    const Completion<> ended;
    m_ended.append(ended);
    co_await ended;
}

void FirmwareUpdate::finish(FirmwareResult result)
{
    // Undoes the expectation set before the restart, so later closes of the link count as losses
    // again.
    m_manager.m_expectClose = false;
    FirmwareProgress done = *m_firmware;
    done.phase = u"done"_s;
    done.result = std::move(result);
    setFirmware(done);
    // The list is swapped out before completing, so a waiter that calls stop() again starts a new
    // list.
    for (const Completion<> &ended : std::exchange(m_ended, {}))
        ended.complete();
}

void FirmwareUpdate::dismiss()
{
    // A running update is never cleared: only a "done" progress is dropped, leaving no update
    // shown.
    if (m_firmware && m_firmware->isDone())
        setFirmware(std::nullopt);
}

QCoro::Task<FirmwareResult> FirmwareUpdate::transferAndRestart(DeviceClientPtr client, QByteArray image,
                                                               CancelToken cancel, DeviceIdentity before, qint64 waitMs)
{
    // Nothing goes to the gauge for a file that is no image.
    if (isFwudImage(image))
        throw FirmwareError(u"not_fwud"_s);
    QPointer<FirmwareUpdate> self(this);
    // Listening is stopped before the upload starts.
    if (m_manager.listening())
        co_await m_manager.stopListen();
    FirmwareUploadOptions options;
    options.cancel = cancel;
    // The callback keeps only a QPointer, so progress reports that come after this object is gone
    // are dropped.
    options.onProgress = [self](const QString &phase, qint64 sent, qint64 total) {
        if (self)
            self->setPhase(phase, sent, total);
    };
    co_await client->firmwareUpload(std::move(image), options);
    if (!self)
        co_return FirmwareResult::lost();

    setPhase(u"reboot"_s, m_firmware->sent, m_firmware->total);
    // Set before the restart so the link closing is taken as expected; finish() clears it.
    m_manager.m_expectClose = true;
    co_await restart(client);
    if (!self)
        co_return FirmwareResult::lost();
    // The client is disconnected and cleaned up only if the manager still holds it; if the manager
    // already moved on, it is left alone.
    if (m_manager.m_client == client) {
        try {
            // A failed disconnect is ignored: the gauge is restarting, and the wait below decides
            // the result.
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
    // Either the link dropping or the timer completes `dropped`, so the wait lasts at most
    // kRebootDropMs.
    const Remover stopWatching = client->onDisconnect([dropped](const CloseReason &) { dropped.complete(); });
    ClockTimer limit(m_clock);
    limit.start(kRebootDropMs, [dropped] { dropped.complete(); });
    std::exception_ptr failure;
    try {
        co_await client->reboot();
    } catch (...) {
        failure = std::current_exception();
    }
    // A restart command that failed, or a link that is already down, needs no wait for the drop.
    if (!failure && client->isConnected())
        co_await dropped;
    // The disconnect listener is removed before any failure is rethrown, so it never fires after
    // this method ends.
    stopWatching();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<FirmwareResult> FirmwareUpdate::waitForGauge(DeviceIdentity before, qint64 waitMs, CancelToken cancel)
{
    QPointer<FirmwareUpdate> self(this);
    const qint64 deadline = m_clock.now() + waitMs;
    // An empty serial number means the search is not tied to one gauge.
    const std::optional<QString> serialId = before.serialId.isEmpty() ? std::nullopt : std::optional(before.serialId);
    std::optional<QString> bootloader;
    QString otherSerial;
    // The first look comes only after kFirstPauseMs, giving the gauge time to restart.
    co_await pause(kFirstPauseMs);
    // A look that starts just before the deadline still runs to its end, so the wait can overrun
    // waitMs by one look.
    while (self && m_clock.now() < deadline && !cancel.isCancelled()) {
        const std::optional<DeviceIdentity> found = co_await findGauge(serialId);
        if (!self)
            break;
        // Another gauge is remembered for the lost result, a gauge in its bootloader by its boot
        // version; only the updated gauge back in application mode ends the loop early.
        if (found && isAnotherGauge(*found, serialId))
            otherSerial = found->serialId;
        else if (found && !found->isBootloader())
            co_return backInApplication(before, *found);
        else if (found)
            bootloader = found->bootVersion;
        co_await pause(kPauseMs);
    }
    // Cancellation takes precedence over anything seen before it.
    if (cancel.isCancelled())
        co_return FirmwareResult::interrupted();
    // A bootloader sighting beats another gauge: once the updated gauge was seen in its
    // bootloader, the result names that version.
    co_return bootloader ? FirmwareResult::inBootloader(*bootloader) : FirmwareResult::lost(otherSerial);
}

// One look for the gauge: its identity, or nothing. The updated gauge in
// application mode stays connected; one still in its bootloader, or another
// gauge, is let go. Silence is no gauge: it may still be flashing.
QCoro::Task<std::optional<DeviceIdentity>> FirmwareUpdate::findGauge(std::optional<QString> serialId)
{
    QPointer<FirmwareUpdate> self(this);
    TransportPtr transport;
    try {
        // A failed search is treated the same as finding nothing.
        transport = co_await m_manager.m_reconnect(serialId);
    } catch (...) {
        // Nothing found this time.
    }
    if (!self || !transport)
        co_return std::nullopt;
    // A gauge that stays silent after opening counts as not there yet rather than as an error.
    const bool opened = co_await m_manager.open(transport, ConnectionManager::Status::Connecting, Silence::NotThere);
    if (!self)
        co_return std::nullopt;
    // Errors from a failed look are cleared so they do not show while the wait goes on.
    m_manager.clearError();
    if (!opened || !m_manager.m_identity)
        co_return std::nullopt;
    const DeviceIdentity identity = *m_manager.m_identity;
    // The identity is still returned after closing, so waitForGauge can record the bootloader
    // version or the other serial number.
    if (identity.isBootloader() || isAnotherGauge(identity, serialId))
        co_await m_manager.closeClient();
    co_return identity;
}

QCoro::Task<> FirmwareUpdate::pause(qint64 ms)
{
    // Once the update is cancelled, pauses end at once and the loop exits at its next check.
    if (m_cancel.isCancelled())
        co_return;
    const Completion<> woken;
    // Stored so stop() can complete this pause early.
    m_wake = woken;
    ClockTimer timer(m_clock);
    timer.start(ms, [woken] { woken.complete(); });
    co_await woken;
}

void FirmwareUpdate::setPhase(const QString &phase, qint64 sent, qint64 total)
{
    // Requires a running update: m_firmware must hold a value.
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
    // busyChanged fires only when busy() actually changes, for example when entering "erase" or
    // "done".
    if (busy() != wasBusy)
        emit busyChanged();
}

QVariant FirmwareUpdate::firmwareValue() const
{
    return m_firmware ? QVariant::fromValue(*m_firmware) : QVariant();
}
