#pragma once

// Types the storage views reach by name.

// ---- The workspace, tree and file table's rules ----------------------------------
#include "fileactions.h"
#include "filecells.h"
#include "filesort.h"
#include "storagecolumns.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

struct StorageColumnsForeign
{
    Q_GADGET
    QML_FOREIGN(StorageColumns)
    QML_NAMED_ELEMENT(StorageColumns)
    QML_SINGLETON
public:
    static StorageColumns *create(QQmlEngine *, QJSEngine *) { return new StorageColumns; }
};

struct FileSortForeign
{
    Q_GADGET
    QML_FOREIGN(FileSort)
    QML_NAMED_ELEMENT(FileSort)
    QML_SINGLETON
public:
    static FileSort *create(QQmlEngine *, QJSEngine *) { return new FileSort; }
};

struct FileCellsForeign
{
    Q_GADGET
    QML_FOREIGN(FileCells)
    QML_NAMED_ELEMENT(FileCells)
    QML_SINGLETON
public:
    static FileCells *create(QQmlEngine *, QJSEngine *) { return new FileCells; }
};

struct FileActionsForeign
{
    Q_GADGET
    QML_FOREIGN(FileActions)
    QML_NAMED_ELEMENT(FileActions)
    QML_SINGLETON
public:
    static FileActions *create(QQmlEngine *, QJSEngine *) { return new FileActions; }
};
// ---- end of the workspace, tree and file table's rules ---------------------------
