// SPDX-License-Identifier: MIT
#pragma once

// Types the storage views reach by name: the workspace's, tree's and file table's
// rules as singletons, and the open file's models, created by the file views.

#include "ascaninfo.h"
#include "bscaninfo.h"
#include "fileactions.h"
#include "filecells.h"
#include "filesort.h"
#include "pointstable.h"
#include "storagecolumns.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

// Exposes StorageColumns to QML under its own name as a singleton; the engine calls create when it
// first needs the instance.
struct StorageColumnsForeign
{
    Q_GADGET
    QML_FOREIGN(StorageColumns)
    QML_NAMED_ELEMENT(StorageColumns)
    QML_SINGLETON
public:
    static StorageColumns *create(QQmlEngine *, QJSEngine *) { return new StorageColumns; }
};

// FileSort as a QML singleton, made by create when an engine first asks for it.
struct FileSortForeign
{
    Q_GADGET
    QML_FOREIGN(FileSort)
    QML_NAMED_ELEMENT(FileSort)
    QML_SINGLETON
public:
    static FileSort *create(QQmlEngine *, QJSEngine *) { return new FileSort; }
};

// FileCells as a QML singleton, made by create when an engine first asks for it.
struct FileCellsForeign
{
    Q_GADGET
    QML_FOREIGN(FileCells)
    QML_NAMED_ELEMENT(FileCells)
    QML_SINGLETON
public:
    static FileCells *create(QQmlEngine *, QJSEngine *) { return new FileCells; }
};

// FileActions as a QML singleton, made by create when an engine first asks for it.
struct FileActionsForeign
{
    Q_GADGET
    QML_FOREIGN(FileActions)
    QML_NAMED_ELEMENT(FileActions)
    QML_SINGLETON
public:
    static FileActions *create(QQmlEngine *, QJSEngine *) { return new FileActions; }
};

// Named without QML_SINGLETON or a create function, so each view makes its own PointsTable
// instance.
struct PointsTableForeign
{
    Q_GADGET
    QML_FOREIGN(PointsTable)
    QML_NAMED_ELEMENT(PointsTable)
};

// Named as a creatable type, so each view makes its own AScanInfo instance.
struct AScanInfoForeign
{
    Q_GADGET
    QML_FOREIGN(AScanInfo)
    QML_NAMED_ELEMENT(AScanInfo)
};

// Named as a creatable type, so each view makes its own BScanInfo instance.
struct BScanInfoForeign
{
    Q_GADGET
    QML_FOREIGN(BScanInfo)
    QML_NAMED_ELEMENT(BScanInfo)
};
