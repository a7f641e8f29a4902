#pragma once

// The open file's models, created by the file views.

#include "ascaninfo.h"
#include "bscaninfo.h"
#include "pointstable.h"

#include <QtQml/qqml.h>

struct PointsTableForeign
{
    Q_GADGET
    QML_FOREIGN(PointsTable)
    QML_NAMED_ELEMENT(PointsTable)
};

struct AScanInfoForeign
{
    Q_GADGET
    QML_FOREIGN(AScanInfo)
    QML_NAMED_ELEMENT(AScanInfo)
};

struct BScanInfoForeign
{
    Q_GADGET
    QML_FOREIGN(BScanInfo)
    QML_NAMED_ELEMENT(BScanInfo)
};
