#pragma once

// Types the device views reach only through the items' properties.

#include "zoommodel.h"

#include <QtQml/qqml.h>

struct ZoomModelForeign
{
    Q_GADGET
    QML_FOREIGN(ZoomModel)
    QML_ANONYMOUS
};
