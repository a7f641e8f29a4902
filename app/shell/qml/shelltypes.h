// SPDX-License-Identifier: MIT
#pragma once

// The stores the views reach by name, all provided by AppServices.

#include "backstack.h"
#include "clockstore.h"
#include "connectionmanager.h"
#include "connectionmenu.h"
#include "contextmenu.h"
#include "dangerzonestore.h"
#include "devicegate.h"
#include "devicesummary.h"
#include "firmwarestore.h"
#include "dialogservice.h"
#include "layoutstate.h"
#include "livestore.h"
#include "paramsstore.h"
#include "reportstore.h"
#include "localization.h"
#include "settingsstore.h"
#include "storagestore.h"
#include "theme.h"
#include "uistate.h"
#include "providedsingleton.h"

#include <QtQml/qqmlregistration.h>

// Views use the I18n wrapper (I18n.qml), whose bindings follow language changes.
struct LocalizationSingleton
{
    // Q_GADGET lets moc read the QML macros of a plain struct. QML_FOREIGN registers an existing
    // class without changing it, and QML_SINGLETON makes the engine obtain the instance through
    // create().
    Q_GADGET
    QML_FOREIGN(Localization)
    QML_NAMED_ELEMENT(Localization)
    QML_SINGLETON
public:
    // Returns the object given to provideSingleton and asserts when none was given. It marks the
    // object as C++-owned, so the JS garbage collector never deletes it.
    static Localization *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<Localization>::create(qml, js); }
};

// Registered under a name different from its class: ConnectionManager is reached in QML as
// Connection.
struct ConnectionSingleton
{
    Q_GADGET
    QML_FOREIGN(ConnectionManager)
    QML_NAMED_ELEMENT(Connection)
    QML_SINGLETON
public:
    static ConnectionManager *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<ConnectionManager>::create(qml, js); }
};

// The same pattern as above, with LiveStore exposed as Live.
struct LiveSingleton
{
    Q_GADGET
    QML_FOREIGN(LiveStore)
    QML_NAMED_ELEMENT(Live)
    QML_SINGLETON
public:
    static LiveStore *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<LiveStore>::create(qml, js); }
};

struct ParamsSingleton
{
    Q_GADGET
    QML_FOREIGN(ParamsStore)
    QML_NAMED_ELEMENT(Params)
    QML_SINGLETON
public:
    static ParamsStore *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<ParamsStore>::create(qml, js); }
};

struct DeviceSummarySingleton
{
    Q_GADGET
    QML_FOREIGN(DeviceSummary)
    QML_NAMED_ELEMENT(DeviceSummary)
    QML_SINGLETON
public:
    static DeviceSummary *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<DeviceSummary>::create(qml, js); }
};

// ClockStore is reached in QML as GaugeClock.
struct GaugeClockSingleton
{
    Q_GADGET
    QML_FOREIGN(ClockStore)
    QML_NAMED_ELEMENT(GaugeClock)
    QML_SINGLETON
public:
    static ClockStore *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<ClockStore>::create(qml, js); }
};

// DangerZoneStore is reached in QML as Danger.
struct DangerZoneSingleton
{
    Q_GADGET
    QML_FOREIGN(DangerZoneStore)
    QML_NAMED_ELEMENT(Danger)
    QML_SINGLETON
public:
    static DangerZoneStore *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<DangerZoneStore>::create(qml, js); }
};

struct FirmwareSingleton
{
    Q_GADGET
    QML_FOREIGN(FirmwareStore)
    QML_NAMED_ELEMENT(Firmware)
    QML_SINGLETON
public:
    static FirmwareStore *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<FirmwareStore>::create(qml, js); }
};

struct StorageSingleton
{
    Q_GADGET
    QML_FOREIGN(StorageStore)
    QML_NAMED_ELEMENT(Storage)
    QML_SINGLETON
public:
    static StorageStore *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<StorageStore>::create(qml, js); }
};

struct ReportsSingleton
{
    Q_GADGET
    QML_FOREIGN(ReportStore)
    QML_NAMED_ELEMENT(Reports)
    QML_SINGLETON
public:
    static ReportStore *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<ReportStore>::create(qml, js); }
};

// UiState keeps its class name in QML, as do DeviceGate and LayoutState below.
struct UiStateSingleton
{
    Q_GADGET
    QML_FOREIGN(UiState)
    QML_NAMED_ELEMENT(UiState)
    QML_SINGLETON
public:
    static UiState *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<UiState>::create(qml, js); }
};

struct DeviceGateSingleton
{
    Q_GADGET
    QML_FOREIGN(DeviceGate)
    QML_NAMED_ELEMENT(DeviceGate)
    QML_SINGLETON
public:
    static DeviceGate *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<DeviceGate>::create(qml, js); }
};

struct LayoutStateSingleton
{
    Q_GADGET
    QML_FOREIGN(LayoutState)
    QML_NAMED_ELEMENT(LayoutState)
    QML_SINGLETON
public:
    static LayoutState *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<LayoutState>::create(qml, js); }
};

struct BackStackSingleton
{
    Q_GADGET
    QML_FOREIGN(BackStack)
    QML_NAMED_ELEMENT(BackStack)
    QML_SINGLETON
public:
    static BackStack *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<BackStack>::create(qml, js); }
};

struct SettingsSingleton
{
    Q_GADGET
    QML_FOREIGN(SettingsStore)
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
public:
    static SettingsStore *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<SettingsStore>::create(qml, js); }
};

struct ThemeSingleton
{
    Q_GADGET
    QML_FOREIGN(Theme)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
public:
    static Theme *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<Theme>::create(qml, js); }
};

// DialogService is reached as Dialogs, the name its own usage examples use.
struct DialogsSingleton
{
    Q_GADGET
    QML_FOREIGN(DialogService)
    QML_NAMED_ELEMENT(Dialogs)
    QML_SINGLETON
public:
    static DialogService *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<DialogService>::create(qml, js); }
};

// ContextMenu is reached as Menus, matching the Menus.openAt calls in its documentation.
struct MenusSingleton
{
    Q_GADGET
    QML_FOREIGN(ContextMenu)
    QML_NAMED_ELEMENT(Menus)
    QML_SINGLETON
public:
    static ContextMenu *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<ContextMenu>::create(qml, js); }
};

// Adding a store takes a struct like these and a provideSingleton call made before the first view
// loads; otherwise create() asserts.
struct ConnectionMenuSingleton
{
    Q_GADGET
    QML_FOREIGN(ConnectionMenu)
    QML_NAMED_ELEMENT(ConnectionMenu)
    QML_SINGLETON
public:
    // The engine arguments are passed on but not used by ProvidedSingleton::create. Because the
    // instance is one static pointer per type, every engine receives the same object.
    static ConnectionMenu *create(QQmlEngine *qml, QJSEngine *js) { return ProvidedSingleton<ConnectionMenu>::create(qml, js); }
};
