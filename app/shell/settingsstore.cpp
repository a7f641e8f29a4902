#include "settingsstore.h"

#include "apperror.h"
#include "detachedtask.h"
#include "hostcommands.h"
#include "keyvaluestore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kSettingsKey = QStringLiteral("vlm.settings");

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Overlays the fields of `stored` that have the right type.
Tolerance overlay(Tolerance tolerance, const QVariantMap &stored)
{
    const QVariant enabled = stored.value(QStringLiteral("enabled"));
    const QVariant min = stored.value(QStringLiteral("min"));
    const QVariant max = stored.value(QStringLiteral("max"));
    if (enabled.typeId() == QMetaType::Bool)
        tolerance.enabled = enabled.toBool();
    if (isNumber(min))
        tolerance.min = qRound(min.toDouble());
    if (isNumber(max))
        tolerance.max = qRound(max.toDouble());
    return tolerance;
}

QCoro::Task<> openLink(HostCommands &commands, QString url)
{
    QVariantMap args{{QStringLiteral("url"), url}};
    co_await commands.invoke(QStringLiteral("open_link"), std::move(args));
}

} // namespace

SettingsStore::SettingsStore(KeyValueStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    load();
    applyTheme();
}

void SettingsStore::load()
{
    if (!m_store)
        return;
    const auto text = m_store->read(kSettingsKey);
    if (!text)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject stored = document.object();
    if (stored.value(QStringLiteral("theme")).isString())
        m_theme = stored.value(QStringLiteral("theme")).toString();
    m_tolerance = overlay(Tolerance(), stored.value(QStringLiteral("tolerance")).toObject().toVariantMap());
}

QVariantMap SettingsStore::toleranceMap() const
{
    return {{QStringLiteral("enabled"), m_tolerance.enabled},
            {QStringLiteral("min"), m_tolerance.min},
            {QStringLiteral("max"), m_tolerance.max}};
}

void SettingsStore::setTheme(const QString &theme)
{
    if (m_theme != theme) {
        m_theme = theme;
        emit themeChanged();
    }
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
    setTolerance(overlay(Tolerance(), tolerance));
}

void SettingsStore::applyTheme()
{
    ++m_themeTick;
    emit themeTickChanged();
}

void SettingsStore::save()
{
    if (!m_store)
        return;
    const QJsonObject tolerance{{QStringLiteral("enabled"), m_tolerance.enabled},
                                {QStringLiteral("min"), m_tolerance.min},
                                {QStringLiteral("max"), m_tolerance.max}};
    const QJsonObject settings{{QStringLiteral("theme"), m_theme}, {QStringLiteral("tolerance"), tolerance}};
    m_store->write(kSettingsKey, QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)));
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
    startDetached(openLink(*m_commands, programPage()), [](std::exception_ptr failure) {
        qWarning("open_link: %s", qUtf8Printable(errorMessage(failure)));
    });
}
