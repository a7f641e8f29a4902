// SPDX-License-Identifier: MIT
#pragma once

#include "backstack.h"
#include "clockstore.h"
#include "connectionmanager.h"
#include "connectionmenu.h"
#include "contextmenu.h"
#include "dangerzonestore.h"
#include "devicegate.h"
#include "devicesummary.h"
#include "dialogservice.h"
#include "firmwareserver.h"
#include "firmwarestore.h"
#include "keepawake.h"
#include "layoutstate.h"
#include "livestore.h"
#include "paramsstore.h"
#include "qttranslations.h"
#include "reportstore.h"
#include "settingsstore.h"
#include "storagestore.h"
#include "theme.h"
#include "uistate.h"

#include <QNetworkAccessManager>

class Clock;
class HostCommands;
class KeyValueStore;
class Localization;

// The program's long-lived stores, created once and wired to each other; the
// views reach them as singletons of the Velmora.Shell module.
class AppServices
{
public:
    AppServices(HostCommands &commands, Clock &clock, KeyValueStore *settings);
    ~AppServices();

    // Hands the stores to the QML singletons; call before loading any view.
    void provideToQml();

    ConnectionManager connection;
    StorageStore storage;
    ReportStore reports;
    UiState ui;
    DeviceGate deviceGate;
    LayoutState layout;
    BackStack back;
    SettingsStore settings;
    Theme theme;
    DialogService dialogs;
    ContextMenu menus;
    ConnectionMenu connectionMenu;
    KeepAwake keepAwake;
    LiveStore live;
    ParamsStore params;
    DeviceSummary deviceSummary;
    ClockStore gaugeClock;
    DangerZoneStore dangerZone;
    QNetworkAccessManager network;
    // On the stored or built-in address; the start option replaces it.
    FirmwareServer firmwareServer;
    FirmwareStore firmware;
    QtTranslations qtTranslations;

private:
    // The connected gauge's identity and tolerance band, for the reports.
    report::GaugeDetails gaugeFacts() const;
};
