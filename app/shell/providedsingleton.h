// SPDX-License-Identifier: MIT
#pragma once

#include <QJSEngine>
#include <QQmlEngine>

// The stores behind the views' singletons: created by C++ and owned by it,
// handed to the QML module before the first view loads.
template<typename T>
struct ProvidedSingleton
{
    static inline T *instance = nullptr;

    static T *create(QQmlEngine *, QJSEngine *)
    {
        Q_ASSERT_X(instance, "singleton", "store not provided before loading the views");
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }
};

template<typename T>
void provideSingleton(T *store)
{
    ProvidedSingleton<T>::instance = store;
}
