// SPDX-License-Identifier: MIT
#include "shellviewssetup.h"

#include "clock.h"
#include "userguide.h"

#include <QQmlEngine>

ShellViewsSetup::ShellViewsSetup() = default;

ShellViewsSetup::~ShellViewsSetup() = default;

void ShellViewsSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    // The modules' files live under qrc:/Velmora/<Module>.
    engine->addImportPath(QStringLiteral("qrc:/"));
    // Registered on the same command host that AppServices is built on next; the callback ignores
    // the text it is given.
    installGuideCommands(m_host.commands(), [](const QString &) {}, m_programDir.path());
    // Built per engine rather than in the constructor, and provideToQml follows so the shell's
    // singletons resolve to these services.
    m_services = std::make_unique<AppServices>(m_host.commands(), Clock::system(), nullptr);
    m_services->provideToQml();
}
