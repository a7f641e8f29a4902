// SPDX-License-Identifier: MIT
#include "clockstore.h"

#include "apperror.h"
#include "connectionmanager.h"
#include "detachedtask.h"
#include "format.h"
#include "localization.h"

#include <QPointer>
#include <cmath>

namespace {

// Drift whose magnitude is below this shows as empty text: ±1 s is hidden, −2 s is shown.
constexpr int kShownDriftSeconds = 2;
// Used both to parse the gauge's reply and to render times, so a reply in any other form parses as
// an invalid time.
const QString kIsoFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QString dateTimeText(const QDateTime &time)
{
    return formatDateTime(time.toString(kIsoFormat));
}

} // namespace

ClockStore::ClockStore(ConnectionManager &manager, Clock &clock, WallClock pcNow, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_clock(clock)
    , m_pcNow(std::move(pcNow))
    , m_timer(clock)
{
    // A new identity means a possibly different gauge, so the old reading is dropped before any
    // re-read, and a re-read happens only while the card is active.
    connect(&m_manager, &ConnectionManager::identityChanged, this, [this] {
        setReading(std::nullopt);
        if (active())
            startDetached(readGauge());
    });
}

ClockStore::~ClockStore() = default;

void ClockStore::setActive(bool active)
{
    // Repeating the current state returns early, which avoids a second timer start and a duplicate
    // gauge read.
    if (active == this->active())
        return;
    if (active) {
        m_timer.startRepeating(kTickMs, [this] { emit timeChanged(); });
        startDetached(readGauge());
    } else {
        m_timer.stop();
    }
    // timeChanged is emitted in both directions so pcTime refreshes at once rather than on the
    // next tick.
    emit activeChanged();
    emit timeChanged();
}

QString ClockStore::pcTime() const
{
    return dateTimeText(m_pcNow());
}

std::optional<QDateTime> ClockStore::shownGaugeTime() const
{
    if (!m_reading)
        return std::nullopt;
    // The gauge time is extrapolated by the PC time elapsed since the read: gauge 12:00:00 read at
    // PC 11:59:57, PC now 12:00:07, gives 12:00:10.
    return m_reading->gauge.addMSecs(m_reading->pc.msecsTo(m_pcNow()));
}

QString ClockStore::gaugeTime() const
{
    const auto shown = shownGaugeTime();
    return shown ? dateTimeText(*shown) : QString();
}

std::optional<int> ClockStore::driftSeconds() const
{
    if (!m_reading)
        return std::nullopt;
    // Rounds to the nearest second, halves away from zero: a gauge 2600 ms ahead gives 3, and
    // −1500 ms gives −2.
    return int(std::lround(m_reading->pc.msecsTo(m_reading->gauge) / 1000.0));
}

QString ClockStore::drift() const
{
    const auto seconds = driftSeconds();
    if (!seconds || std::abs(*seconds) < kShownDriftSeconds)
        return {};
    const QString sign = *seconds > 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    return sign + QString::number(std::abs(*seconds)) + u' ' + translate(QStringLiteral("time.sec"));
}

QCoro::Task<> ClockStore::readGauge()
{
    // The guard lets the coroutine stop quietly when the store is destroyed during the await.
    QPointer<ClockStore> self(this);
    std::optional<QString> text;
    try {
        text = co_await m_manager.readTime();
    } catch (...) {
    }
    if (!self)
        co_return;
    const QDateTime gauge = text ? QDateTime::fromString(*text, kIsoFormat) : QDateTime();
    // The PC side of the reading is taken after the reply arrives; any exception or unparsable
    // text leaves the time unknown.
    setReading(gauge.isValid() ? std::optional(Reading{gauge, m_pcNow()}) : std::nullopt);
}

QCoro::Task<> ClockStore::setToPc()
{
    QPointer<ClockStore> self(this);
    // Busy is raised first and the previous result and error are cleared.
    setOutcome(true, {}, {});
    try {
        const QDateTime sent = co_await setGaugeClockToPc(m_manager, m_clock, m_pcNow);
        if (!self)
            co_return;
        setOutcome(true, translate(QStringLiteral("time.done"), {{QStringLiteral("time"), dateTimeText(sent)}}), {});
        // Re-reading after setting makes the shown gauge time and drift reflect the new clock.
        co_await readGauge();
    } catch (...) {
        if (self)
            setOutcome(true, {}, errorMessage(std::current_exception()));
    }
    if (self)
        setOutcome(false, m_result, m_error);
}

QCoro::QmlTask ClockStore::setToPcQml()
{
    return setToPc();
}

void ClockStore::setReading(std::optional<Reading> reading)
{
    m_reading = std::move(reading);
    // gaugeTime and drift derive from the reading, so both change with it.
    emit timeChanged();
}

void ClockStore::setOutcome(bool busy, QString result, QString error)
{
    m_busy = busy;
    m_result = std::move(result);
    m_error = std::move(error);
    emit stateChanged();
}
