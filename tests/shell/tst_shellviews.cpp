// Qt Quick Tests of the shell's views (qml/tst_*.qml) over real stores.
#include "shellviewssetup.h"

#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_StoragePlugin)

QUICK_TEST_MAIN_WITH_SETUP(tst_shellviews, ShellViewsSetup)
