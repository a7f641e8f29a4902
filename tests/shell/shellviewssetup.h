// SPDX-License-Identifier: MIT
#pragma once

#include "appservices.h"
#include "commandharness.h"

#include <QObject>
#include <QTemporaryDir>
#include <memory>

class QQmlEngine;

// What the views' Qt Quick Tests need before their QML loads: the modules' resource
// import path and real AppServices behind the shell's singletons.
class ShellViewsSetup : public QObject
{
    Q_OBJECT

public:
    ShellViewsSetup();
    ~ShellViewsSetup() override;

public slots:
    void qmlEngineAvailable(QQmlEngine *engine);

protected:
    AppServices &services() { return *m_services; }
    CommandHarness &host() { return m_host; }

private:
    CommandHarness m_host;
    QTemporaryDir m_programDir; // open_guide finds no guide beside it
    std::unique_ptr<AppServices> m_services;
};
