// SPDX-License-Identifier: MIT
#pragma once

// Types the device views reach only through the items' properties.

#include "settingsform.h"
#include "zoommodel.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

struct ZoomModelForeign
{
    Q_GADGET
    QML_FOREIGN(ZoomModel)
    QML_ANONYMOUS
};

// The settings fields' texts, the same for every field.
struct SettingsFormForeign
{
    Q_GADGET
    QML_FOREIGN(SettingsForm)
    QML_NAMED_ELEMENT(SettingsForm)
    QML_SINGLETON
public:
    static SettingsForm *create(QQmlEngine *, QJSEngine *) { return new SettingsForm; }
};
