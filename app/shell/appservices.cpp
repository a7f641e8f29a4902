// SPDX-License-Identifier: MIT
#include "appservices.h"

#include "localization.h"
#include "protocoldetection.h"
#include "serialcandidates.h"
#include "providedsingleton.h"

#include <QDateTime>

// Members are built in their declaration order in the header, not in the order of this list; every
// member handed to another here is declared before it (ui and layout before back, network before
// firmwareServer). The connection manager gets two factories: one runs protocol detection on a new
// transport with the shared clock, the other looks for a serial gauge through the host commands,
// optionally by id.
AppServices::AppServices(HostCommands &commands, Clock &clock, KeyValueStore *settingsStore)
    : connection(
          clock, [&clock](TransportPtr transport, Silence silence) { return detectProtocol(std::move(transport), clock, silence); },
          [&commands](std::optional<QString> serialId) { return findSerialGauge(commands, std::move(serialId)); })
    , storage(commands, settingsStore)
    , reports(commands, storage, settingsStore)
    , deviceGate(connection, ui)
    , back(ui, layout, storage)
    , settings(settingsStore)
    , theme(settings)
    , connectionMenu(connection, commands, clock, ui)
    , live(connection, commands, clock)
    , params(connection, settingsStore)
    , deviceSummary(connection)
    , gaugeClock(connection, clock, [] { return QDateTime::currentDateTime(); })
    , dangerZone(connection, params, storage)
    // No address until the program gives one: stores made for tests reach no server.
    , firmwareServer(QUrl(), settingsStore, network, &QDateTime::currentMSecsSinceEpoch)
    , firmware(
          connection, firmwareServer,
          [this](FirmwareStore::Question question) {
              // Copies the firmware store's question into a confirm request field by field, its
              // danger flag included; dialogs is reached only when a question is asked.
              return dialogs.confirm(ConfirmRequest{question.title, question.text, question.ok, question.danger});
          },
          &QDateTime::currentMSecsSinceEpoch)
    , qtTranslations(Localization::instance())
{
    // Wiring that needs two finished members is done here in the body, after every member exists.
    storage.attach(connection);
    settings.setHostCommands(&commands);
    dialogs.setHostCommands(&commands);
    // Storage transfers choose and confirm through the shared dialogs; their confirmations are
    // always marked as dangerous (the final true).
    storage.transfers().setChooser([this](QString title, QStringList options, QString button) {
        return dialogs.chooseIndex(std::move(title), std::move(options), std::move(button));
    });
    storage.transfers().setConfirm([this](QString title, QString text, QString button) {
        return dialogs.confirm(ConfirmRequest{std::move(title), std::move(text), std::move(button), true});
    });
    // Reports ask for the gauge facts when they need them, so each report gets the gauge connected
    // at that moment.
    reports.setGaugeFacts([this] { return gaugeFacts(); });
    // Sets the stored tolerance once, then keeps live in step on every change; without this first
    // call, live would lack it until the first change.
    live.setTolerance(settings.tolerance());
    QObject::connect(&settings, &SettingsStore::toleranceChanged, &live, [this] { live.setTolerance(settings.tolerance()); });
    // Each keep-awake request goes under its own key, "live" for listening and "firmware" for an
    // update. Passing keepAwake as the context object ends these connections when keepAwake is
    // destroyed.
    QObject::connect(&connection, &ConnectionManager::listeningChanged, &keepAwake,
                     [this] { keepAwake.setKeepAwake(QStringLiteral("live"), connection.listening()); });
    QObject::connect(&connection.firmwareUpdate(), &FirmwareUpdate::busyChanged, &keepAwake, [this] {
        keepAwake.setKeepAwake(QStringLiteral("firmware"), connection.firmwareUpdate().busy());
    });
}

AppServices::~AppServices() = default;

report::GaugeDetails AppServices::gaugeFacts() const
{
    // Without a connected gauge the details stay default-constructed.
    const std::optional<DeviceIdentity> &identity = connection.identity();
    if (!identity)
        return {};
    const QVariantMap cfg = params.cfg();
    // Limits are reported only when the gauge's "tol" setting is the string "1"; otherwise both
    // are nullopt.
    const bool banded = cfg.value(QStringLiteral("tol")).toString() == QLatin1String("1");
    const auto limit = [&cfg, banded](const char *key) -> std::optional<int> {
        if (!banded)
            return std::nullopt;
        bool ok = false;
        // Each limit is parsed from its text; a value that is not an integer gives nullopt rather
        // than 0.
        const int value = cfg.value(QString::fromLatin1(key)).toString().toInt(&ok);
        return ok ? std::optional(value) : std::nullopt;
    };
    return {identity->device, identity->serialId, identity->fwVersion, limit("tolmin"), limit("tolmax")};
}

void AppServices::provideToQml()
{
    // Each store becomes its own singleton; keepAwake, network, firmwareServer and qtTranslations
    // are not handed to QML.
    provideSingleton(&Localization::instance());
    provideSingleton(&connection);
    provideSingleton(&live);
    provideSingleton(&params);
    provideSingleton(&deviceSummary);
    provideSingleton(&gaugeClock);
    provideSingleton(&dangerZone);
    provideSingleton(&firmware);
    provideSingleton(&storage);
    provideSingleton(&reports);
    provideSingleton(&ui);
    provideSingleton(&deviceGate);
    provideSingleton(&layout);
    provideSingleton(&back);
    provideSingleton(&settings);
    provideSingleton(&theme);
    provideSingleton(&dialogs);
    provideSingleton(&menus);
    provideSingleton(&connectionMenu);
}
