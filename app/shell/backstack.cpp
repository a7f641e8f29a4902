// SPDX-License-Identifier: MIT
#include "backstack.h"

#include "layoutstate.h"
#include "storagestore.h"
#include "uistate.h"

BackStack::BackStack(UiState &ui, LayoutState &layout, StorageStore &storage, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    , m_layout(layout)
    , m_storage(storage)
{
    // can() depends on the workspace, the device menu and the compact layout, so a change to any
    // of them re-announces canChanged.
    connect(&ui, &UiState::workspaceChanged, this, &BackStack::canChanged);
    connect(&ui, &UiState::deviceMenuChanged, this, &BackStack::canChanged);
    connect(&layout, &LayoutState::compactChanged, this, &BackStack::canChanged);
}

int BackStack::push(std::function<void()> close)
{
    // Ids start at 1 and only grow, so remove() with the id of a layer that is already gone can
    // never remove a newer one.
    const int id = m_nextId++;
    m_layers.append({id, std::move(close)});
    emit canChanged();
    return id;
}

int BackStack::push(const QJSValue &close)
{
    // The QJSValue is copied into a mutable lambda because call() is not const.
    return push([close]() mutable { close.call(); });
}

void BackStack::remove(int id)
{
    // removeIf answers how many layers it took off; an unknown id changes nothing and emits
    // nothing.
    const auto removed = m_layers.removeIf([id](const Layer &layer) { return layer.id == id; });
    if (removed > 0)
        emit canChanged();
}

bool BackStack::can() const
{
    return !m_layers.isEmpty() || m_ui.workspace() == QLatin1String("storage")
        || (m_layout.compact() && !m_ui.deviceMenu());
}

bool BackStack::run()
{
    if (!m_layers.isEmpty()) {
        // The layer is taken off and the change announced before close runs, so a close that calls
        // remove() for its own id finds nothing, and a layer that close pushes stays on the stack.
        const Layer top = m_layers.takeLast();
        emit canChanged();
        top.close();
        return true;
    }
    // In storage, each press steps back one level: out of the open file, then out of the
    // selection, then to the device workspace.
    if (m_ui.workspace() == QLatin1String("storage")) {
        if (m_storage.openFile())
            m_storage.closeFile();
        else if (m_storage.selection())
            m_storage.clearSelection();
        else
            m_ui.setWorkspace(QStringLiteral("device"));
        return true;
    }
    // On a compact layout the device menu is the last step back; once it is shown, run() answers
    // false.
    if (m_layout.compact() && !m_ui.deviceMenu()) {
        m_ui.setDeviceMenu(true);
        return true;
    }
    return false;
}
