// SPDX-License-Identifier: MIT
#include "livestore.h"

#include "apperror.h"
#include "connectionmanager.h"
#include "detachedtask.h"
#include "format.h"
#include "liverecording.h"
#include "measurementtables.h"
#include "savefiles.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Gives the mark property's strings; Mark::None gives an empty string.
QString markName(Tolerance::Mark mark)
{
    switch (mark) {
    case Tolerance::Mark::Ok:
        return QStringLiteral("ok");
    case Tolerance::Mark::Below:
        return QStringLiteral("below");
    case Tolerance::Mark::Above:
        return QStringLiteral("above");
    case Tolerance::Mark::None:
        break;
    }
    return QString();
}

} // namespace

LiveStore::LiveStore(ConnectionManager &manager, HostCommands &commands, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_commands(commands)
    , m_shownInterval(clock)
{
    // canRecord only mirrors listening, so the manager's signal is forwarded as canRecordChanged.
    connect(&m_manager, &ConnectionManager::listeningChanged, this, &LiveStore::canRecordChanged);
    connect(&m_manager, &ConnectionManager::liveChanged, this, &LiveStore::onLiveChanged);
    // A recording the manager cut on its own is saved in the background, and a failed save is
    // reported as the manager's error.
    connect(&m_manager, &ConnectionManager::recordingCut, this,
            [this](const RecordedLive &recorded) { startDetached(saveReported(recorded)); });
    // Sets the first mark and canReset from the current live state, and emits the first
    // shownChanged.
    onLiveChanged();
}

bool LiveStore::canRecord() const
{
    return m_manager.listening();
}

void LiveStore::setTolerance(const Tolerance &tolerance)
{
    m_tolerance = tolerance;
    // The mark is re-evaluated against the new limits at once, not at the next reading.
    onLiveChanged();
}

void LiveStore::toggleListen()
{
    startDetached(startOrStop());
}

void LiveStore::toggleRecording()
{
    startDetached(recordOrSave());
}

void LiveStore::resetStats()
{
    m_manager.resetStats();
}

QString LiveStore::number(const QVariant &raw, int decimals) const
{
    bool ok = false;
    const double value = raw.toDouble(&ok);
    // Invalid or null variants and values that do not convert to a number give an em dash.
    // Otherwise raw 1234 with 2 decimals gives 12.34 in the interface's number format.
    if (!raw.isValid() || raw.isNull() || !ok)
        return QStringLiteral("\u2014");
    return formatFixed(value / 100, decimals);
}

bool LiveStore::isLimitText(const QString &text) const
{
    return Tolerance::parseLimit(text).has_value();
}

QString LiveStore::probeName(int type) const
{
    // An unknown probe type 7 shows as "id 7".
    return ::probeTypeName(type).value_or(QStringLiteral("id %1").arg(type));
}

QString LiveStore::probeNote(int type) const
{
    return ::probeNote(type);
}

QString LiveStore::modeText(int mode) const
{
    return ::modeText(mode);
}

QCoro::Task<> LiveStore::startOrStop()
{
    // A press while a start or stop is running is dropped, not queued.
    if (m_busy)
        co_return;
    // If the store is deleted while suspended, the QPointer becomes null, and neither the error
    // report nor the busy reset touches it.
    QPointer<LiveStore> self(this);
    setBusy(true);
    try {
        if (m_manager.listening()) {
            // The save comes before stopping. A failed save throws past stopListen, so listening
            // goes on and the failure is reported.
            co_await saveRecording();
            co_await m_manager.stopListen();
        } else {
            co_await m_manager.startListen();
        }
    } catch (...) {
        if (self)
            reportFailure(std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> LiveStore::recordOrSave()
{
    // With no recording, a press starts one only while listening; otherwise it does nothing.
    if (!m_manager.recording()) {
        if (m_manager.listening())
            m_manager.startRecording();
        co_return;
    }
    // Detached before the dialog opens: later readings no longer enter this file.
    // A failure is reported like a failed Stop: the points are gone, and the user should know.
    if (const std::optional<RecordedLive> recorded = m_manager.stopRecording())
        co_await saveReported(*recorded);
}

QCoro::Task<> LiveStore::saveRecording()
{
    // Unlike saveReported, nothing is caught here, so a failed save reaches startOrStop.
    if (const std::optional<RecordedLive> recorded = m_manager.stopRecording())
        co_await save(*recorded);
}

// Takes the recording by value, so the coroutine owns the points across the save's suspension.
QCoro::Task<> LiveStore::saveReported(RecordedLive recorded)
{
    QPointer<LiveStore> self(this);
    try {
        co_await save(recorded);
    } catch (...) {
        if (self)
            reportFailure(std::current_exception());
    }
}

QCoro::Task<> LiveStore::save(const RecordedLive &recorded)
{
    // A recording without points saves nothing.
    if (recorded.points.isEmpty())
        co_return;
    QPointer<LiveStore> self(this);
    // Only a path that saveBytes answers becomes savedFile, and only if the store still exists.
    const std::optional<QString> saved = co_await saveBytes(m_commands, liveFileName(recorded.startedAt), liveWorkbook(recorded));
    if (self && saved)
        setSavedFile(*saved);
}

void LiveStore::clearSavedFile()
{
    setSavedFile(QString());
}

void LiveStore::setSavedFile(QString path)
{
    // Setting the same path again emits nothing.
    if (path == m_savedFile)
        return;
    m_savedFile = std::move(path);
    emit savedFileChanged();
}

QCoro::QmlTask LiveStore::showSavedFolderQml()
{
    return showSavedFolder();
}

// A failure is reported like a failed save.
QCoro::Task<> LiveStore::showSavedFolder()
{
    QPointer<LiveStore> self(this);
    try {
        // Opens the folder that holds the saved file, as an absolute path.
        co_await showFolder(m_commands, QFileInfo(m_savedFile).absolutePath());
    } catch (...) {
        if (self)
            reportFailure(std::current_exception());
    }
}

void LiveStore::reportFailure(std::exception_ptr failure)
{
    // Every failure on this page becomes the manager's connect failure, carrying the AppError
    // taken from the exception.
    m_manager.setError(LinkError::connectFailed(appErrorOf(failure)));
}

void LiveStore::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LiveStore::onLiveChanged()
{
    const LiveState &live = m_manager.live();
    // The mark depends on both the reading and whether the probe is in contact.
    const QString mark = markName(m_tolerance.mark(live.value, live.contact));
    if (mark != m_mark) {
        m_mark = mark;
        emit markChanged();
    }
    // Reset is offered only once the live state carries statistics.
    const bool canReset = live.stats.has_value();
    if (canReset != m_canReset) {
        m_canReset = canReset;
        emit canResetChanged();
    }
    show();
}

QVariant LiveStore::shown() const
{
    return QVariant::fromValue(m_manager.live());
}

void LiveStore::show()
{
    // Throttles showing. While the interval runs, a change only sets m_showPending; when the
    // interval ends with a change pending, show runs again, emits and restarts the interval.
    if (m_shownInterval.isActive()) {
        m_showPending = true;
        return;
    }
    m_showPending = false;
    emit shownChanged();
    // 1000 / 30 is 33 in integer division. So 100 changes within 33 ms give one emit at the first
    // change and one when the interval ends, and the last state always shows.
    m_shownInterval.start(1000 / kShownPerSecond, [this] {
        if (m_showPending)
            show();
    });
}
