// SPDX-License-Identifier: MIT
#pragma once

#include "completion.h"
#include "v2client.h"

#include <qcoroqmltask.h>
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
    // null, or the running change: "speed", "probe", "reset", "erase" or a settings key.
    Q_PROPERTY(QVariant busy READ busy NOTIFY stateChanged)
    // The last failure's text, or null.
    Q_PROPERTY(QVariant error READ error NOTIFY stateChanged)
    // {key, text} of the last refused setting, or null.
    Q_PROPERTY(QVariant cfgError READ cfgError NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    // [{name, v}], most recent first.
    Q_PROPERTY(QVariantList recent READ recent NOTIFY recentChanged)
    Q_PROPERTY(bool canSpeed READ canSpeed NOTIFY stateChanged)
    Q_PROPERTY(bool canProbe READ canProbe NOTIFY stateChanged)
    Q_PROPERTY(bool canCfg READ canCfg NOTIFY stateChanged)
    // The limits of typed values and of the probe list.
    Q_PROPERTY(int minVelocity READ minVelocity CONSTANT)
    Q_PROPERTY(int maxVelocity READ maxVelocity CONSTANT)
    Q_PROPERTY(int maxProbeSerial READ maxProbeSerial CONSTANT)
    Q_PROPERTY(int maxProbes READ maxProbes CONSTANT)

public:
    struct RecentSpeed
    {
        QString name;
        int v = 0;
        friend bool operator==(const RecentSpeed &, const RecentSpeed &) = default;
    };

    static constexpr int kMaxRecent = 5;
    static constexpr int kMinVelocity = 1000;
    static constexpr int kMaxVelocity = 19999;
    static constexpr int kMaxProbeSerial = 99999;
    static constexpr int kMaxProbes = 20;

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
    QVariant cfgError() const;
    bool loaded() const { return m_loaded; }
    QVariantList recent() const;
    bool canSpeed() const { return can(QStringLiteral("speed")); }
    bool canProbe() const { return can(QStringLiteral("probe")); }
    bool canCfg() const { return can(QStringLiteral("cfg")); }
    static int minVelocity() { return kMinVelocity; }
    static int maxVelocity() { return kMaxVelocity; }
    static int maxProbeSerial() { return kMaxProbeSerial; }
    static int maxProbes() { return kMaxProbes; }

    const QList<SpeedRow> &speedRows() const { return m_speeds; }
    const std::optional<SpeedValue> &speedValue() const { return m_speed; }
    const QList<ProbeRow> &probeRows() const { return m_probes; }
    const QList<RecentSpeed> &recentSpeeds() const { return m_recent; }
    const V2Fields &cfgValues() const { return m_cfg; }
    const std::optional<QString> &errorText() const { return m_error; }

    // The entry checks of typed values (spaces around them allowed): a velocity
    // from 1000 to 19999 m/s, a probe serial number from 0 to 99999.
    static std::optional<int> readVelocity(const QString &text);
    static std::optional<int> readProbeSerial(const QString &text);
    Q_INVOKABLE bool isVelocityText(const QString &text) const { return readVelocity(text).has_value(); }
    Q_INVOKABLE bool isProbeSerialText(const QString &text) const { return readProbeSerial(text).has_value(); }
    // Empty when setting `key` to `value` is acceptable, else the message to show.
    Q_INVOKABLE QString validate(const QString &key, const QString &value) const;

    // The velocity list searched (views read `speeds` beside these to follow its changes).
    // [{cat, count, open, items: [speed]}] for the card; `opened` holds the user's
    // open or closed choice per category.
    Q_INVOKABLE QVariantList speedGroups(const QString &query, const QVariantMap &opened) const;
    // The picker's matches: [speed], at most eight.
    Q_INVOKABLE QVariantList speedMatches(const QString &query) const;
    // The dictionary key of a category's label, empty when the key itself is shown.
    Q_INVOKABLE QString speedCategoryKey(const QString &cat) const;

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
    // One key written; true when the value is in effect (also when it already was),
    // false when refused, `cfgError` then naming the key.
    QCoro::Task<bool> setCfg(QString key, QString value);
    // Several keys written one at a time, stopping at the first refused. The gauge
    // checks the tolerance limits against each other at every write, so a limit that
    // would cross the other's old value waits until the other has moved.
    QCoro::Task<bool> setCfgs(QList<std::pair<QString, QString>> changes);
    // The gauge's settings back to its defaults, then everything read again.
    QCoro::Task<bool> resetSettings();
    // Everything stored on the gauge deleted (its USB drive switched off first).
    QCoro::Task<bool> memErase();
    // Over Bluetooth: the gauge's BLE module off, which ends the connection as expected.
    QCoro::Task<> turnOffBle();

    // Ends once no re-read started by the gauge's change event is running. After the
    // connection has closed the ones left fail at once, so a command line run that
    // awaits it leaves nothing suspended behind.
    QCoro::Task<> rereadsFinished();

    // The views' entry points: each answers the change's result to a `then` callback.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void ensureLoaded();
    Q_INVOKABLE QCoro::QmlTask selectSpeedQml(const QString &id);
    Q_INVOKABLE QCoro::QmlTask setSpeedQml(int velocity);
    Q_INVOKABLE QCoro::QmlTask selectRecentQml(const QString &name, int velocity);
    Q_INVOKABLE QCoro::QmlTask customSetQml(const QString &id, int velocity);
    Q_INVOKABLE QCoro::QmlTask selectProbeQml(int index);
    Q_INVOKABLE QCoro::QmlTask addProbeQml(int type, const QString &serialNumber);
    Q_INVOKABLE QCoro::QmlTask deleteProbeQml(int index);
    Q_INVOKABLE QCoro::QmlTask setCfgQml(const QString &key, const QString &value);
    Q_INVOKABLE QCoro::QmlTask resetSettingsQml();
    Q_INVOKABLE QCoro::QmlTask memEraseQml();
    Q_INVOKABLE QCoro::QmlTask turnOffBleQml();

signals:
    void speedsChanged();
    void probesChanged();
    void cfgChanged();
    void stateChanged();
    void recentChanged();

private:
    using Steps = std::function<QCoro::Task<>(V2ClientPtr)>;

    bool can(const QString &cap) const;
    enum class LiveParams { Keep, Refresh };

    // Runs one change under `busy` = name; with Refresh the live parameters are read again after it.
    QCoro::Task<bool> change(QString name, Steps steps, LiveParams live = LiveParams::Refresh);
    QCoro::Task<> writeCfg(V2ClientPtr client, QString key, QString value);
    // `changes` with a tolerance limit moved behind the other when written first it
    // would cross the other's current value.
    QList<std::pair<QString, QString>> cfgWriteOrder(QList<std::pair<QString, QString>> changes) const;
    // After a refused write: the gauge's value of `key` laid over `cfg`; failures ignored.
    QCoro::Task<> readBack(V2ClientPtr client, QString key);
    QCoro::Task<> readTemplates(V2ClientPtr client);
    QCoro::Task<> readCfg(V2ClientPtr client, QStringList keys);
    QCoro::Task<> readSpeeds(V2ClientPtr client);
    QCoro::Task<> readProbes(V2ClientPtr client);
    QCoro::Task<> rereadAfterCfg(V2ClientPtr client);
    void clear();
    void remember(const RecentSpeed &choice);
    void loadRecent();
    void setError(std::optional<QString> error);
    void setCfgError(std::optional<std::pair<QString, QString>> error);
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
    std::optional<std::pair<QString, QString>> m_cfgError;
    bool m_loaded = false;
    QList<RecentSpeed> m_recent;
    int m_rereads = 0;
    QList<Completion<>> m_rereadWaiters;
};
