// SPDX-License-Identifier: MIT
#include "settingsstore.h"

#include "apperror.h"
#include "detachedtask.h"
#include "hostcommands.h"
#include "keyvaluestore.h"

#include <QPointer>

namespace {

const QString kSettingsKey = QStringLiteral("vlm.settings");

QCoro::Task<> openLink(HostCommands &commands, QString url)
{
    // `url` is taken by value, so the coroutine frame keeps its own copy across the suspension.
    QVariantMap args{{QStringLiteral("url"), url}};
    co_await commands.invoke(QStringLiteral("open_link"), std::move(args));
}

} // namespace

SettingsStore::SettingsStore(KeyValueStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // The stored theme is loaded before the first tick, so listeners see it from the start.
    // themeTick starts at 1.
    load();
    applyTheme();
}

void SettingsStore::load()
{
    if (!m_store)
        return;
    const auto text = m_store->read(kSettingsKey);
    // No stored text keeps the member defaults.
    if (!text)
        return;
    const StoredSettings stored = StoredSettings::fromJson(*text);
    m_theme = stored.theme;
    m_tolerance = stored.tolerance;
}

QVariantMap SettingsStore::toleranceMap() const
{
    return m_tolerance.toMap();
}

void SettingsStore::setTheme(const QString &theme)
{
    if (m_theme != theme) {
        m_theme = theme;
        emit themeChanged();
    }
    // Applied and saved even when unchanged, so choosing the same theme again still bumps
    // themeTick and rewrites the store.
    applyTheme();
    save();
}

void SettingsStore::setTolerance(const Tolerance &tolerance)
{
    if (m_tolerance != tolerance) {
        m_tolerance = tolerance;
        emit toleranceChanged();
    }
    save();
}

void SettingsStore::setTolerance(const QVariantMap &tolerance)
{
    // Starts from a default band, not the current one, so fields absent from the map are reset
    // rather than kept.
    setTolerance(Tolerance().overlaid(tolerance));
}

void SettingsStore::setToleranceEnabled(bool enabled)
{
    // Edits a copy, so setTolerance can compare it with the current band and signal only a real
    // change.
    Tolerance tolerance = m_tolerance;
    tolerance.enabled = enabled;
    setTolerance(tolerance);
}

void SettingsStore::setToleranceLimit(const QString &which, const QString &text)
{
    const std::optional<int> limit = Tolerance::parseLimit(text);
    const bool min = which == QLatin1String("min");
    // Any `which` other than exactly "min" or "max" (for example "Min"), or unparsable text,
    // leaves the band and the store untouched.
    if (!limit || (!min && which != QLatin1String("max")))
        return;
    Tolerance tolerance = m_tolerance;
    (min ? tolerance.min : tolerance.max) = *limit;
    setTolerance(tolerance);
}

void SettingsStore::applyTheme()
{
    // A counter changes on every call, so anything bound to it re-reads colours even when the
    // theme name did not change.
    ++m_themeTick;
    emit themeTickChanged();
}

void SettingsStore::save()
{
    if (!m_store)
        return;
    m_store->write(kSettingsKey, StoredSettings{m_theme, m_tolerance}.toJson());
}

QString SettingsStore::version()
{
    return QStringLiteral(VELMORA_VERSION);
}

QString SettingsStore::programPage()
{
    return QStringLiteral(VELMORA_SITE_URL);
}

void SettingsStore::openProgramPage()
{
    if (!m_commands)
        return;
    // The task runs without being awaited; a thrown failure reaches only this logging handler.
    startDetached(openLink(*m_commands, programPage()), [](std::exception_ptr failure) {
        qWarning("open_link: %s", qUtf8Printable(errorMessage(failure)));
    });
}

void SettingsStore::openGuide()
{
    if (!m_commands)
        return;
    startDetached(openGuideThroughHost(), [](std::exception_ptr failure) {
        qWarning("open_guide: %s", qUtf8Printable(errorMessage(failure)));
    });
}

QCoro::Task<> SettingsStore::openGuideThroughHost()
{
    // The object may be destroyed while the host answers; the guard then drops the result.
    QPointer<SettingsStore> self(this);
    const QVariant opened = co_await m_commands->invoke(QStringLiteral("open_guide"), {});
    if (self)
        setGuideMissing(!opened.toBool());
}

void SettingsStore::setGuideMissing(bool missing)
{
    if (m_guideMissing == missing)
        return;
    m_guideMissing = missing;
    emit guideMissingChanged();
}
