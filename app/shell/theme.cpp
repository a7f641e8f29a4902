// SPDX-License-Identifier: MIT
#include "theme.h"

#include "settingsstore.h"
#include "systemcolorscheme.h"

#include <QGuiApplication>

namespace {

// Linear blend per channel: t=0 gives `a`, t=1 gives `b`. Alpha is dropped, so the result is
// opaque. For example, black and white at 0.45 give 0.45 grey in each channel.
QColor mix(const QColor &a, const QColor &b, float t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// The style reads the palette of the window or item, not the application's, so the
// colours go into its palette object (reached by property, Qt Quick stays out of here).
void applyToQuickPalette(QObject *target, const QPalette &palette)
{
    // The names must match the property names of the Quick palette object, which are set by name
    // below.
    static const std::pair<const char *, QPalette::ColorRole> roles[] = {
        {"window", QPalette::Window},
        {"windowText", QPalette::WindowText},
        {"base", QPalette::Base},
        {"alternateBase", QPalette::AlternateBase},
        {"text", QPalette::Text},
        {"button", QPalette::Button},
        {"buttonText", QPalette::ButtonText},
        {"brightText", QPalette::BrightText},
        {"light", QPalette::Light},
        {"midlight", QPalette::Midlight},
        {"mid", QPalette::Mid},
        {"dark", QPalette::Dark},
        {"shadow", QPalette::Shadow},
        {"highlight", QPalette::Highlight},
        {"highlightedText", QPalette::HighlightedText},
        {"link", QPalette::Link},
        {"linkVisited", QPalette::LinkVisited},
        {"placeholderText", QPalette::PlaceholderText},
        {"toolTipBase", QPalette::ToolTipBase},
        {"toolTipText", QPalette::ToolTipText},
    };
    static const std::pair<const char *, QPalette::ColorGroup> groups[] = {
        {"active", QPalette::Active},
        {"inactive", QPalette::Inactive},
        {"disabled", QPalette::Disabled},
    };
    // A target without a "palette" object property is left alone.
    auto *quickPalette = target->property("palette").value<QObject *>();
    if (!quickPalette)
        return;
    for (const auto &[groupName, group] : groups) {
        // A group the palette object does not expose is skipped; the others are still set.
        auto *colors = quickPalette->property(groupName).value<QObject *>();
        if (!colors)
            continue;
        for (const auto &[roleName, role] : roles)
            colors->setProperty(roleName, palette.color(group, role));
    }
}

} // namespace

// The scheme is created without a parent, so it is reparented here to be owned by the theme.
// followDesktop() runs after construction, so m_dark starts light until the portal answers and
// prefersDarkChanged calls update().
Theme::Theme(SettingsStore &settings, QObject *parent)
    : Theme(settings, *new SystemColorScheme, parent)
{
    m_scheme->setParent(this);
    m_scheme->followDesktop();
}

Theme::Theme(SettingsStore &settings, SystemColorScheme &scheme, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_scheme(&scheme)
    , m_dark(wantsDark())
{
    connect(&settings, &SettingsStore::themeChanged, this, &Theme::update);
    // applyTheme() also bumps themeTick, so any call to it re-checks darkness.
    connect(&settings, &SettingsStore::themeTickChanged, this, &Theme::update);
    connect(&scheme, &SystemColorScheme::prefersDarkChanged, this, &Theme::onSystemSchemeChanged);
    // Published once even if darkness never changes, so the application palette matches from the
    // start.
    publishControlsPalette();
}

bool Theme::wantsDark() const
{
    const QString theme = m_settings.theme();
    if (theme == QLatin1String("dark"))
        return true;
    if (theme == QLatin1String("light"))
        return false;
    // Any other theme, such as "system" or unknown text, follows the desktop.
    return m_scheme->prefersDark();
}

void Theme::publishControlsPalette()
{
    const QPalette palette = controlsPalette();
    // Only a GUI application has an application palette; under a plain core application, or none,
    // this step is skipped.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setPalette(palette);
    // Targets destroyed since styling have turned null through QPointer and are dropped here.
    m_styled.removeAll(nullptr);
    for (QObject *target : std::as_const(m_styled))
        applyToQuickPalette(target, palette);
}

void Theme::styleControls(QObject *target)
{
    // Null or already-listed targets are ignored, so each target is styled and listed once.
    if (!target || m_styled.contains(target))
        return;
    m_styled.append(target);
    applyToQuickPalette(target, controlsPalette());
}

void Theme::update()
{
    const bool dark = wantsDark();
    // A theme change that does not flip darkness, for example "system" to "light" on a light
    // desktop, publishes and emits nothing.
    if (m_dark == dark)
        return;
    m_dark = dark;
    publishControlsPalette();
    emit paletteChanged();
}

void Theme::onSystemSchemeChanged()
{
    // The palette changes first, so that whoever redraws on themeTick reads the new colours.
    update();
    // applyTheme's tick calls update() again, which then returns early because m_dark already
    // matches.
    m_settings.applyTheme();
}

QPalette Theme::controlsPalette() const
{
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The disabled group gets muted ink and a border-coloured highlight; active and inactive
        // look the same.
        const bool disabled = group == QPalette::Disabled;
        const QColor ink = disabled ? textMuted() : text();
        palette.setColor(group, QPalette::Window, bg());
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, surface());
        palette.setColor(group, QPalette::AlternateBase, surface2());
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::Button, surface2());
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::BrightText, accentContrast());
        palette.setColor(group, QPalette::Light, surface2());
        palette.setColor(group, QPalette::Midlight, border());
        // Scroll bar handles and field frames: visible against both bg and surface.
        palette.setColor(group, QPalette::Mid, mix(border(), textMuted(), 0.45f));
        palette.setColor(group, QPalette::Dark, textMuted());
        // Shadow is black in both light and dark.
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        palette.setColor(group, QPalette::Highlight, disabled ? border() : accent());
        palette.setColor(group, QPalette::HighlightedText, accentContrast());
        palette.setColor(group, QPalette::Link, accent());
        palette.setColor(group, QPalette::LinkVisited, accent());
        palette.setColor(group, QPalette::PlaceholderText, textMuted());
        palette.setColor(group, QPalette::ToolTipBase, surface());
        palette.setColor(group, QPalette::ToolTipText, text());
    }
    return palette;
}
