#include "theme.h"

#include "settingsstore.h"

Theme::Theme(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    connect(&settings, &SettingsStore::themeTickChanged, this, &Theme::update);
    update();
}

void Theme::update()
{
    const bool dark = m_settings.theme() == QLatin1String("dark");
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit paletteChanged();
}
