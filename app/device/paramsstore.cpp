// SPDX-License-Identifier: MIT
#include "paramsstore.h"

#include "connectionmanager.h"
#include "detachedtask.h"
#include "keyvaluestore.h"
#include "linkerrors.h"
#include "localization.h"
#include "settingkeys.h"
#include "speedcatalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>

namespace {

// The settings key for recent speed choices, stored as a compact JSON array of {name, v} objects.
const QString kRecentKey = QStringLiteral("vlm.recentSpeeds");

// Maps known code and detail pairs to translated texts. For example, "denied" with detail "full"
// gives params.err.full, while "denied" with any other detail falls through to the error's own
// message.
QString deviceErrorText(const DeviceError &error)
{
    const QString code = error.code();
    const QString detail = error.detail().value_or(QString());
    if (code == u"denied" && detail == u"full")
        return translate(QStringLiteral("params.err.full"));
    if (code == u"denied" && detail == u"msc")
        return translate(QStringLiteral("storage.err.msc"));
    if (code == u"busy" && detail == u"ui")
        return translate(QStringLiteral("storage.err.ui"));
    if (code == u"bad_args")
        return translate(QStringLiteral("params.err.badArgs"), {{QStringLiteral("detail"), detail}});
    if (code == u"not_found")
        return translate(QStringLiteral("params.err.notFound"));
    return error.message();
}

// True only for a DeviceError with exactly this code; any other exception, or another code,
// answers false.
bool isDeviceError(const std::exception_ptr &failure, QStringView code)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DeviceError &error) {
        return error.code() == code;
    } catch (...) {
        return false;
    }
}

// A typed value outside its range never reaches the gauge.
void requireVelocity(int velocity)
{
    // The bounds are inclusive. The throw happens inside change's steps, so it becomes the store's
    // error text.
    if (velocity < ParamsStore::kMinVelocity || velocity > ParamsStore::kMaxVelocity)
        throw AppError(translate(QStringLiteral("speed.range"), {{QStringLiteral("min"), QString::number(ParamsStore::kMinVelocity)},
                                                                 {QStringLiteral("max"), QString::number(ParamsStore::kMaxVelocity)}}));
}

// DeviceErrors get the texts of deviceErrorText, and anything else gets errorMessage's text.
QString paramsErrorText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DeviceError &error) {
        return deviceErrorText(error);
    } catch (...) {
        return errorMessage(std::current_exception());
    }
}

QVariantMap speedMap(const SpeedRow &row)
{
    return {{QStringLiteral("id"), row.id},
            {QStringLiteral("cat"), row.cat},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("v"), row.v},
            {QStringLiteral("current"), row.current}};
}

QVariantMap templateMap(const ProbeTemplateRow &row)
{
    return {{QStringLiteral("type"), row.type}, {QStringLiteral("name"), row.name}, {QStringLiteral("ee"), row.ee}};
}

QVariantMap probeMap(const ProbeRow &row)
{
    // The serial number, offset, dead zone and level are passed to the page as ints converted with
    // toInt().
    return {{QStringLiteral("idx"), row.idx},       {QStringLiteral("type"), row.type},
            {QStringLiteral("name"), row.name},     {QStringLiteral("sn"), row.sn.toInt()},
            {QStringLiteral("offset"), row.offset.toInt()}, {QStringLiteral("dead"), row.dead.toInt()},
            {QStringLiteral("level"), row.level.toInt()},   {QStringLiteral("current"), row.current}};
}

// The fields of a settings answer that the key table knows.
V2Fields knownSettings(const V2Fields &fields)
{
    // Keys the key table does not know are dropped, so m_cfg holds only known settings.
    V2Fields known;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (findSettingKey(it.key()))
            known.insert(it.key(), it.value());
    }
    return known;
}

std::optional<int> readIntIn(const QString &text, int min, int max)
{
    bool ok = false;
    // Surrounding whitespace is allowed: " 5900 " reads as 5900, while "59.5", text or an
    // out-of-range number gives nothing.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// Turns a list of rows into a QVariantList of maps for QML, in the same order.
template<typename Row>
QVariantList mapped(const QList<Row> &rows, QVariantMap (*toMap)(const Row &))
{
    QVariantList list;
    for (const Row &row : rows)
        list.append(toMap(row));
    return list;
}

} // namespace

// The recent list is loaded once, before the first bind, and bind runs again on every status
// change.
ParamsStore::ParamsStore(ConnectionManager &manager, KeyValueStore *settings, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_settings(settings)
{
    loadRecent();
    connect(&m_manager, &ConnectionManager::statusChanged, this, &ParamsStore::bind);
    bind();
}

ParamsStore::~ParamsStore()
{
    // Drops the live-event subscription, so its callback, which captures this, is not called after
    // destruction.
    if (m_unsubscribe)
        m_unsubscribe();
}

QVariantList ParamsStore::speeds() const
{
    return mapped(m_speeds, &speedMap);
}

QVariant ParamsStore::speed() const
{
    if (!m_speed)
        return {};
    // "id" is present only when the current speed has one; a speed without an id gives just {v}.
    QVariantMap value{{QStringLiteral("v"), m_speed->v}};
    if (m_speed->id)
        value.insert(QStringLiteral("id"), *m_speed->id);
    return value;
}

QVariantList ParamsStore::templates() const
{
    return mapped(m_templates, &templateMap);
}

QVariantList ParamsStore::probes() const
{
    return mapped(m_probes, &probeMap);
}

// Copies the fields into a QVariantMap for QML; validate also uses this map.
QVariantMap ParamsStore::cfg() const
{
    QVariantMap map;
    for (auto it = m_cfg.begin(); it != m_cfg.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariant ParamsStore::cfgError() const
{
    if (!m_cfgError)
        return {};
    // {key, text} for the setting whose write failed, or undefined when there is none.
    return QVariantMap{{QStringLiteral("key"), m_cfgError->first}, {QStringLiteral("text"), m_cfgError->second}};
}

QVariantList ParamsStore::recent() const
{
    QVariantList list;
    for (const RecentSpeed &choice : m_recent)
        list.append(QVariantMap{{QStringLiteral("name"), choice.name}, {QStringLiteral("v"), choice.v}});
    return list;
}

QVariantList ParamsStore::speedGroups(const QString &query, const QVariantMap &opened) const
{
    QHash<QString, bool> choices;
    for (auto it = opened.begin(); it != opened.end(); ++it)
        choices.insert(it.key(), it.value().toBool());
    // Finds the current speed's row by id. Its category, or an empty string when none matches,
    // goes to SpeedCatalog::groups with the opened states.
    const auto current = std::find_if(m_speeds.begin(), m_speeds.end(), [this](const SpeedRow &row) {
        return m_speed && m_speed->id == row.id;
    });
    const QString currentCat = current != m_speeds.end() ? current->cat : QString();
    QVariantList list;
    for (const SpeedCatalog::Group &group : SpeedCatalog(m_speeds).groups(query, currentCat, choices))
        list.append(QVariantMap{{QStringLiteral("cat"), group.cat},
                                {QStringLiteral("count"), group.rows.size()},
                                {QStringLiteral("open"), group.open},
                                {QStringLiteral("items"), mapped(group.rows, &speedMap)}});
    return list;
}

QVariantList ParamsStore::speedMatches(const QString &query) const
{
    return mapped(SpeedCatalog(m_speeds).pickerMatches(query), &speedMap);
}

QString ParamsStore::speedCategoryKey(const QString &cat) const
{
    return SpeedCatalog::labelKey(cat);
}

bool ParamsStore::can(const QString &cap) const
{
    // False when there is no v2 client.
    return m_manager.v2() && m_manager.v2()->has(cap);
}

void ParamsStore::bind()
{
    // Does nothing while the manager's client is unchanged. A new or vanished client unsubscribes
    // from the old one and clears all state.
    if (m_manager.v2() == m_client)
        return;
    if (m_unsubscribe)
        m_unsubscribe();
    m_unsubscribe = {};
    m_client = m_manager.v2();
    clear();
    if (!m_client)
        return;
    const V2ClientPtr client = m_client;
    // The shared client pointer is captured, so the reread targets the client that sent the event.
    // Cfg events cause a reread only after a full load.
    m_unsubscribe = client->onLive([this, client](const LiveEvent &event) {
        if (event.kind == LiveEvent::Kind::Cfg && m_loaded)
            startDetached(rereadAfterCfg(client));
    });
}

void ParamsStore::clear()
{
    m_speeds.clear();
    m_speed.reset();
    m_templates.clear();
    m_probes.clear();
    m_cfg.clear();
    m_error.reset();
    m_cfgError.reset();
    m_loaded = false;
    // Every signal is emitted, so the views drop the old client's data.
    emit speedsChanged();
    emit probesChanged();
    emit cfgChanged();
    emit stateChanged();
}

QCoro::Task<> ParamsStore::ensure()
{
    bind();
    // Loads at most once per client until cleared; refresh calls load directly.
    if (!m_loaded && m_client)
        co_await load();
}

QCoro::Task<> ParamsStore::load()
{
    bind();
    const V2ClientPtr client = m_client;
    if (!client)
        co_return;
    QPointer<ParamsStore> self(this);
    // Each read below runs only when the client has its capability, and the first failure skips
    // the rest.
    setLoading(true);
    setError(std::nullopt);
    try {
        if (client->has(QStringLiteral("speed")))
            co_await readSpeeds(client);
        if (client->has(QStringLiteral("probe"))) {
            co_await readTemplates(client);
            co_await readProbes(client);
        }
        if (client->has(QStringLiteral("cfg")))
            co_await readCfg(client, {});
        // If the client changed during the awaits, neither m_loaded nor the error is set, because
        // bind has already cleared the state for the new client.
        if (self && m_client == client) {
            m_loaded = true;
            emit stateChanged();
        }
    } catch (...) {
        if (self && m_client == client)
            setError(paramsErrorText(std::current_exception()));
    }
    // Loading is reset whatever the outcome, as long as the store exists.
    if (self)
        setLoading(false);
}

QCoro::Task<> ParamsStore::readSpeeds(V2ClientPtr client)
{
    QPointer<ParamsStore> self(this);
    const QList<SpeedRow> speeds = co_await client->speedList();
    // Both answers arrive before anything is stored, so the list and the current speed change
    // together with one speedsChanged.
    const SpeedValue speed = co_await client->speedGet();
    // Answers that arrive after the store was deleted or the client replaced are dropped.
    if (!self || m_client != client)
        co_return;
    m_speeds = speeds;
    m_speed = speed;
    emit speedsChanged();
}

QCoro::Task<> ParamsStore::readProbes(V2ClientPtr client)
{
    QPointer<ParamsStore> self(this);
    const QList<ProbeRow> probes = co_await client->probeList();
    if (!self || m_client != client)
        co_return;
    m_probes = probes;
    emit probesChanged();
}

QCoro::Task<> ParamsStore::readTemplates(V2ClientPtr client)
{
    QPointer<ParamsStore> self(this);
    const QList<ProbeTemplateRow> templates = co_await client->probeTemplates();
    if (!self || m_client != client)
        co_return;
    m_templates = templates;
    // Templates share probesChanged with the probe list.
    emit probesChanged();
}

QCoro::Task<> ParamsStore::readCfg(V2ClientPtr client, QStringList keys)
{
    QPointer<ParamsStore> self(this);
    const V2Fields fields = knownSettings(co_await client->cfgGet(keys));
    if (!self || m_client != client)
        co_return;
    // An empty key list is a full read and replaces m_cfg; named keys are merged into it.
    if (keys.isEmpty())
        m_cfg = fields;
    else
        m_cfg.insert(fields);
    emit cfgChanged();
}

QCoro::Task<> ParamsStore::rereadAfterCfg(V2ClientPtr client)
{
    QPointer<ParamsStore> self(this);
    // Counts overlapping rereads. Waiters are completed only when the last one ends, and failures
    // count as ended.
    ++m_rereads;
    try {
        if (client->has(QStringLiteral("speed")))
            co_await readSpeeds(client);
        if (client->has(QStringLiteral("probe")))
            co_await readProbes(client);
    } catch (...) {
        // The page's Refresh reads them again.
    }
    // The self check comes before the decrement, so a deleted store's counter is never touched.
    if (!self || --m_rereads > 0)
        co_return;
    // std::exchange empties the list before completing, so a waiter that waits again lands in the
    // new list.
    for (const Completion<> &waiter : std::exchange(m_rereadWaiters, {}))
        waiter.complete();
}

QCoro::Task<> ParamsStore::rereadsFinished()
{
    // Answers at once when no reread is running.
    if (m_rereads == 0)
        co_return;
    Completion<> finished;
    m_rereadWaiters.append(finished);
    co_await finished;
}

// The frame of every change. busy names the operation ("speed", "probe", "reset" or "erase"), the
// error is cleared, the steps run, and the live parameters are refreshed unless Keep. It answers
// false on any failure, even if the store is gone.
QCoro::Task<bool> ParamsStore::change(QString name, Steps steps, LiveParams live)
{
    bind();
    const V2ClientPtr client = m_client;
    if (!client)
        co_return false;
    QPointer<ParamsStore> self(this);
    setBusy(name);
    setError(std::nullopt);
    bool done = true;
    try {
        co_await steps(client);
        // The live parameters are refreshed only after the steps have succeeded.
        if (self && live == LiveParams::Refresh)
            co_await m_manager.refreshLiveParams();
    } catch (...) {
        done = false;
        // A client that went meanwhile took the store's state with it.
        if (self && m_client == client)
            setError(paramsErrorText(std::current_exception()));
    }
    // Busy is cleared whatever the outcome.
    if (self)
        setBusy(std::nullopt);
    co_return done;
}

QCoro::Task<bool> ParamsStore::selectSpeed(QString id)
{
    return change(QStringLiteral("speed"), [this, id](V2ClientPtr client) -> QCoro::Task<> {
        co_await client->speedSelect(id);
        // After a successful select, the chosen row's name and velocity become a recent choice.
        // The lookup uses m_speeds from before the reread.
        for (const SpeedRow &row : std::as_const(m_speeds)) {
            if (row.id == id)
                remember({row.name, row.v});
        }
        co_await readSpeeds(client);
    });
}

QCoro::Task<bool> ParamsStore::setSpeed(int velocity)
{
    return change(QStringLiteral("speed"), [this, velocity](V2ClientPtr client) -> QCoro::Task<> {
        // Checked inside the steps, so a range error goes through change and becomes the store's
        // error.
        requireVelocity(velocity);
        co_await client->speedSet(velocity);
        co_await readSpeeds(client);
    });
}

QCoro::Task<bool> ParamsStore::selectRecent(RecentSpeed choice)
{
    // A recent choice matching a listed row by both name and velocity selects that row; otherwise
    // only its velocity is set.
    for (const SpeedRow &row : std::as_const(m_speeds)) {
        if (row.name == choice.name && row.v == choice.v)
            return selectSpeed(row.id);
    }
    return setSpeed(choice.v);
}

QCoro::Task<bool> ParamsStore::customSet(QString id, int velocity)
{
    return change(QStringLiteral("speed"), [this, id, velocity](V2ClientPtr client) -> QCoro::Task<> {
        requireVelocity(velocity);
        co_await client->speedCustomSet(id, velocity);
        co_await readSpeeds(client);
    });
}

QCoro::Task<bool> ParamsStore::selectProbe(int index)
{
    return change(QStringLiteral("probe"), [this, index](V2ClientPtr client) -> QCoro::Task<> {
        co_await client->probeSelect(index);
        co_await readProbes(client);
    });
}

QCoro::Task<bool> ParamsStore::addProbe(int type, QString serialNumber)
{
    return change(QStringLiteral("probe"), [this, type, serialNumber](V2ClientPtr client) -> QCoro::Task<> {
        // The serial is checked and normalised, so " 042 " is sent as "42".
        const std::optional<int> serial = readProbeSerial(serialNumber);
        if (!serial)
            throw AppError(translate(QStringLiteral("probe.snInvalid"), {{QStringLiteral("max"), QString::number(kMaxProbeSerial)}}));
        co_await client->probeAdd(type, QString::number(*serial));
        co_await readProbes(client);
    });
}

QCoro::Task<bool> ParamsStore::deleteProbe(int index)
{
    return change(QStringLiteral("probe"), [this, index](V2ClientPtr client) -> QCoro::Task<> {
        co_await client->probeDelete(index);
        co_await readProbes(client);
    });
}

std::optional<int> ParamsStore::readVelocity(const QString &text)
{
    return readIntIn(text, kMinVelocity, kMaxVelocity);
}

std::optional<int> ParamsStore::readProbeSerial(const QString &text)
{
    return readIntIn(text, 0, kMaxProbeSerial);
}

QString ParamsStore::validate(const QString &key, const QString &value) const
{
    // Empty when the value is valid. It is checked against the current settings, so a rule can
    // depend on other keys.
    return validateSetting(key, value, cfg()).value_or(QString());
}

QCoro::Task<bool> ParamsStore::setCfg(QString key, QString value)
{
    bind();
    const V2ClientPtr client = m_client;
    // No client, or a value equal to the stored one, counts as success without any write.
    if (!client || m_cfg.value(key) == value)
        co_return true;
    // A value that fails validation sets the error for that key and is never written; busy is not
    // set.
    if (const QString message = validate(key, value); !message.isEmpty()) {
        setCfgError(std::pair(key, message));
        co_return false;
    }
    QPointer<ParamsStore> self(this);
    setBusy(key);
    setCfgError(std::nullopt);
    std::exception_ptr failure;
    try {
        co_await writeCfg(client, key, value);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a failed write the key is read back, so the control shows the gauge's stored value,
    // and then the error is set. bad_args gives the general cfg.err.value text.
    if (failure && self && m_client == client) {
        co_await readBack(client, key);
        setCfgError(std::pair(key, isDeviceError(failure, QStringLiteral("bad_args")) ? translate(QStringLiteral("cfg.err.value"))
                                                                       : paramsErrorText(failure)));
    }
    if (self)
        setBusy(std::nullopt);
    // Answers whether the write succeeded, even if the store was deleted meanwhile.
    co_return !failure;
}

QCoro::Task<bool> ParamsStore::setCfgs(QList<std::pair<QString, QString>> changes)
{
    // Writes in order and stops at the first failure, leaving later keys unwritten.
    for (const auto &[key, value] : cfgWriteOrder(std::move(changes))) {
        if (!co_await setCfg(key, value))
            co_return false;
    }
    co_return true;
}

QList<std::pair<QString, QString>> ParamsStore::cfgWriteOrder(QList<std::pair<QString, QString>> changes) const
{
    const auto find = [&changes](const QString &key) {
        return std::find_if(changes.begin(), changes.end(), [&key](const auto &change) { return change.first == key; });
    };
    const auto lower = find(QStringLiteral("tolmin"));
    const auto upper = find(QStringLiteral("tolmax"));
    // The order is adjusted only when both tolerance limits change together.
    if (lower == changes.end() || upper == changes.end())
        return changes;
    const auto current = [this](const QString &key) { return m_cfg.value(key).toInt(); };
    // A raised lower limit above the old upper one waits for the upper, a lowered
    // upper limit below the old lower one waits for the lower.
    const bool lowerFirst = upper->second.toInt() < current(QStringLiteral("tolmin"));
    const bool upperFirst = lower->second.toInt() > current(QStringLiteral("tolmax"));
    // With old tolmin 100 and tolmax 200, the changes (tolmin 300, tolmax 400) would first set a
    // lower limit above the upper one. 300 > 200 sets upperFirst and the two pairs swap, so tolmax
    // goes first. A new tolmax 50 below the old tolmin 100 sets lowerFirst the same way.
    if ((lowerFirst && upper < lower) || (upperFirst && lower < upper))
        std::iter_swap(lower, upper);
    return changes;
}

QCoro::Task<> ParamsStore::writeCfg(V2ClientPtr client, QString key, QString value)
{
    QPointer<ParamsStore> self(this);
    QList<std::pair<QString, QString>> change;
    change.append({key, value});
    // m_cfg is updated only after the gauge accepted the write.
    co_await client->cfgSet(change);
    if (!self || m_client != client)
        co_return;
    m_cfg.insert(key, value);
    emit cfgChanged();
    if (key == QLatin1String("lang")) {
        // The gauge names materials and probes in its own language.
        co_await m_manager.refreshInfo();
        if (client->has(QStringLiteral("speed")))
            co_await readSpeeds(client);
        if (client->has(QStringLiteral("probe"))) {
            co_await readTemplates(client);
            co_await readProbes(client);
        }
    } else if (key == QLatin1String("eee")) {
        // A change of "eee" refreshes the manager's live parameters.
        co_await m_manager.refreshLiveParams();
    }
}

QCoro::Task<> ParamsStore::readBack(V2ClientPtr client, QString key)
{
    try {
        // A read-back failure is swallowed, so setCfg still reports the write's own failure.
        co_await readCfg(client, QStringList(key));
    } catch (...) {
        // The control keeps the stored value.
    }
}

QCoro::Task<bool> ParamsStore::resetSettings()
{
    return change(QStringLiteral("reset"), [this](V2ClientPtr client) -> QCoro::Task<> {
        co_await client->resetSettings();
        // Clears m_loaded so load reads everything again. load's failure only lands in m_error, so
        // it is rethrown to make the change fail.
        m_loaded = false;
        co_await load();
        if (m_error)
            throw AppError(*m_error);
    });
}

QCoro::Task<bool> ParamsStore::memErase()
{
    return change(
        QStringLiteral("erase"),
        [this](V2ClientPtr client) -> QCoro::Task<> {
            // Mass storage is switched off first when the info says it is on. Keep skips the
            // live-parameter refresh, and the info is refreshed instead.
            if (m_manager.info() && m_manager.info()->msc)
                co_await client->msc(false);
            co_await client->memErase();
            co_await m_manager.refreshInfo();
        },
        LiveParams::Keep);
}

QCoro::Task<> ParamsStore::turnOffBle()
{
    // The ble write runs as the action given to dropByDevice.
    co_await m_manager.dropByDevice([this]() -> QCoro::Task<> {
        co_await setCfg(QStringLiteral("ble"), QStringLiteral("0"));
    });
}

void ParamsStore::refresh()
{
    // refresh always loads, while ensureLoaded loads only when nothing is loaded for the current
    // client.
    startDetached(load());
}

void ParamsStore::ensureLoaded()
{
    startDetached(ensure());
}

QCoro::QmlTask ParamsStore::selectSpeedQml(const QString &id)
{
    return selectSpeed(id);
}

QCoro::QmlTask ParamsStore::setSpeedQml(int velocity)
{
    return setSpeed(velocity);
}

QCoro::QmlTask ParamsStore::selectRecentQml(const QString &name, int velocity)
{
    return selectRecent({name, velocity});
}

QCoro::QmlTask ParamsStore::customSetQml(const QString &id, int velocity)
{
    return customSet(id, velocity);
}

QCoro::QmlTask ParamsStore::selectProbeQml(int index)
{
    return selectProbe(index);
}

QCoro::QmlTask ParamsStore::addProbeQml(int type, const QString &serialNumber)
{
    return addProbe(type, serialNumber);
}

QCoro::QmlTask ParamsStore::deleteProbeQml(int index)
{
    return deleteProbe(index);
}

QCoro::QmlTask ParamsStore::setCfgQml(const QString &key, const QString &value)
{
    return setCfg(key, value);
}

QCoro::QmlTask ParamsStore::resetSettingsQml()
{
    return resetSettings();
}

QCoro::QmlTask ParamsStore::memEraseQml()
{
    return memErase();
}

QCoro::QmlTask ParamsStore::turnOffBleQml()
{
    return turnOffBle();
}

void ParamsStore::remember(const RecentSpeed &choice)
{
    // Moves the choice to the front: equal entries are removed, the newest comes first, and the
    // list is cut to kMaxRecent.
    m_recent.removeAll(choice);
    m_recent.prepend(choice);
    m_recent = m_recent.mid(0, kMaxRecent);
    emit recentChanged();
    if (!m_settings)
        return;
    QJsonArray array;
    for (const RecentSpeed &entry : std::as_const(m_recent))
        array.append(QJsonObject{{QStringLiteral("name"), entry.name}, {QStringLiteral("v"), entry.v}});
    // Saved only when there is a settings store; otherwise the list lasts only as long as the
    // store.
    m_settings->write(kRecentKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void ParamsStore::loadRecent()
{
    if (!m_settings)
        return;
    // A missing or malformed value gives an empty array. Entries without a string name and a
    // numeric v are skipped.
    const QJsonArray array = QJsonDocument::fromJson(m_settings->read(kRecentKey).value_or(QString()).toUtf8()).array();
    for (const QJsonValue &value : array) {
        const QJsonValue name = value[QStringLiteral("name")];
        const QJsonValue v = value[QStringLiteral("v")];
        if (name.isString() && v.isDouble())
            m_recent.append({name.toString(), v.toInt()});
    }
}

void ParamsStore::setError(std::optional<QString> error)
{
    // Emits only when the error actually changes.
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit stateChanged();
}

void ParamsStore::setCfgError(std::optional<std::pair<QString, QString>> error)
{
    if (m_cfgError == error)
        return;
    m_cfgError = std::move(error);
    emit stateChanged();
}

void ParamsStore::setBusy(std::optional<QString> busy)
{
    // Unlike the error setters, setBusy and setLoading emit even when nothing changed.
    m_busy = std::move(busy);
    emit stateChanged();
}

void ParamsStore::setLoading(bool loading)
{
    m_loading = loading;
    emit stateChanged();
}
