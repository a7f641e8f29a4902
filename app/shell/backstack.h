// SPDX-License-Identifier: MIT
#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>
#include <functional>

class LayoutState;
class StorageStore;
class UiState;

// The back action: closes the topmost popup or dialog, else steps back out of the
// open file, the storage selection, the Storage workspace or a compact device page.
class BackStack : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool can READ can NOTIFY canChanged)

public:
    BackStack(UiState &ui, LayoutState &layout, StorageStore &storage, QObject *parent = nullptr);

    // Adds a layer that `close` removes again; answers its id for remove().
    int push(std::function<void()> close);
    // From QML: a layer closed by calling `close`.
    Q_INVOKABLE int push(const QJSValue &close);
    // Removes exactly that layer; nothing when it is gone.
    Q_INVOKABLE void remove(int id);

    bool can() const;
    // One back action; true when it did something.
    Q_INVOKABLE bool run();

signals:
    void canChanged();

private:
    struct Layer
    {
        int id;
        std::function<void()> close;
    };

    UiState &m_ui;
    LayoutState &m_layout;
    StorageStore &m_storage;
    QList<Layer> m_layers;
    int m_nextId = 1;
};
