// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <functional>
#include <memory>

// Unregisters the listener it was returned for; calling it again does nothing.
using Remover = std::function<void()>;

// The listeners of one event stream. notify() calls the listeners present when it
// starts, so a listener may add or remove listeners, itself included, while it runs.
template<typename... Args>
class ListenerSet
{
public:
    using Listener = std::function<void(Args...)>;

    ListenerSet() = default;
    ListenerSet(const ListenerSet &) = delete;
    ListenerSet &operator=(const ListenerSet &) = delete;

    Remover add(Listener listener)
    {
        auto entry = std::make_shared<Entry>(Entry{std::move(listener), true});
        m_entries.append(entry);
        std::weak_ptr<State> state = m_state;
        return [state, weakEntry = std::weak_ptr<Entry>(entry)] {
            const auto alive = state.lock();
            const auto entry = weakEntry.lock();
            if (!alive || !entry || !entry->active)
                return;
            entry->active = false;
            alive->owner->m_entries.removeOne(entry);
        };
    }

    void notify(Args... args) const
    {
        const auto snapshot = m_entries;
        for (const auto &entry : snapshot) {
            if (entry->active)
                entry->listener(args...);
        }
    }

    void clear()
    {
        for (const auto &entry : std::as_const(m_entries))
            entry->active = false;
        m_entries.clear();
    }

    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    struct Entry
    {
        Listener listener;
        bool active;
    };
    // Lets removers outlive the set safely.
    struct State
    {
        ListenerSet *owner;
    };

    QList<std::shared_ptr<Entry>> m_entries;
    std::shared_ptr<State> m_state = std::make_shared<State>(State{this});
};
