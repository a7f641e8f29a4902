#pragma once

#include "v2client.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

class ConnectionManager;
class KeyValueStore;

// The gauge's velocity list, probes and settings for every page that shows them,
// read over the connection manager's v2 client, and the changes made to them.
class ParamsStore : public QObject
{
    Q_OBJECT
    // [{id, cat, name, v, current}] in the gauge's order.
    Q_PROPERTY(QVariantList speeds READ speeds NOTIFY speedsChanged)
    // {v, id?}, or null.
    Q_PROPERTY(QVariant speed READ speed NOTIFY speedsChanged)
    // [{type, name, ee}].
    Q_PROPERTY(QVariantList templates READ templates NOTIFY probesChanged)
    // [{idx, type, name, sn, offset, dead, level, current}].
    Q_PROPERTY(QVariantList probes READ probes NOTIFY probesChanged)
    Q_PROPERTY(QVariantMap cfg READ cfg NOTIFY cfgChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // null, or the running change: "speed", "probe".
    Q_PROPERTY(QVariant busy READ busy NOTIFY stateChanged)
    // The last failure's text, or null.
    Q_PROPERTY(QVariant error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    // [{name, v}], most recent first.
    Q_PROPERTY(QVariantList recent READ recent NOTIFY recentChanged)
    Q_PROPERTY(bool canSpeed READ canSpeed NOTIFY stateChanged)
    Q_PROPERTY(bool canProbe READ canProbe NOTIFY stateChanged)
    Q_PROPERTY(bool canCfg READ canCfg NOTIFY stateChanged)

public:
    struct RecentSpeed
    {
        QString name;
        int v = 0;
        friend bool operator==(const RecentSpeed &, const RecentSpeed &) = default;
    };

    static constexpr int kMaxRecent = 5;

    // `settings` keeps the recent velocities; without it they last for the session.
    ParamsStore(ConnectionManager &manager, KeyValueStore *settings = nullptr, QObject *parent = nullptr);
    ~ParamsStore() override;

    QVariantList speeds() const;
    QVariant speed() const;
    QVariantList templates() const;
    QVariantList probes() const;
    QVariantMap cfg() const;
    bool loading() const { return m_loading; }
    QVariant busy() const { return m_busy ? QVariant(*m_busy) : QVariant(); }
    QVariant error() const { return m_error ? QVariant(*m_error) : QVariant(); }
    bool loaded() const { return m_loaded; }
    QVariantList recent() const;
    bool canSpeed() const { return can(QStringLiteral("speed")); }
    bool canProbe() const { return can(QStringLiteral("probe")); }
    bool canCfg() const { return can(QStringLiteral("cfg")); }

    const QList<SpeedRow> &speedRows() const { return m_speeds; }
    const std::optional<SpeedValue> &speedValue() const { return m_speed; }
    const QList<ProbeRow> &probeRows() const { return m_probes; }
    const QList<RecentSpeed> &recentSpeeds() const { return m_recent; }

    // Follows the manager's client: a different one (or none) empties the store.
    void bind();
    QCoro::Task<> ensure();
    QCoro::Task<> load();

    // Each change answers whether it succeeded; a failure becomes `error`.
    QCoro::Task<bool> selectSpeed(QString id);
    QCoro::Task<bool> setSpeed(int velocity);
    QCoro::Task<bool> selectRecent(RecentSpeed choice);
    // Changes an editable entry's stored value; the current velocity stays.
    QCoro::Task<bool> customSet(QString id, int velocity);
    QCoro::Task<bool> selectProbe(int index);
    QCoro::Task<bool> addProbe(int type, QString serialNumber);
    QCoro::Task<bool> deleteProbe(int index);

signals:
    void speedsChanged();
    void probesChanged();
    void cfgChanged();
    void stateChanged();
    void recentChanged();

private:
    using Steps = std::function<QCoro::Task<>(V2ClientPtr)>;

    bool can(const QString &cap) const;
    // Runs one change under `busy` = name, then has the live parameters read again.
    QCoro::Task<bool> change(QString name, Steps steps);
    QCoro::Task<> readSpeeds(V2ClientPtr client);
    QCoro::Task<> readProbes(V2ClientPtr client);
    QCoro::Task<> rereadAfterCfg(V2ClientPtr client);
    void clear();
    void remember(const RecentSpeed &choice);
    void loadRecent();
    void setError(std::optional<QString> error);
    void setBusy(std::optional<QString> busy);
    void setLoading(bool loading);

    ConnectionManager &m_manager;
    KeyValueStore *m_settings;
    V2ClientPtr m_client;
    Remover m_unsubscribe;
    QList<SpeedRow> m_speeds;
    std::optional<SpeedValue> m_speed;
    QList<ProbeTemplateRow> m_templates;
    QList<ProbeRow> m_probes;
    V2Fields m_cfg;
    bool m_loading = false;
    std::optional<QString> m_busy;
    std::optional<QString> m_error;
    bool m_loaded = false;
    QList<RecentSpeed> m_recent;
};
