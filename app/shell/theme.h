// SPDX-License-Identifier: MIT
#pragma once

#include "palette.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>

class SettingsStore;
class SystemColorScheme;

// The palette every view draws with: dark for the theme "dark", light for "light",
// and for any other theme the desktop's colour-scheme preference. The application
// palette and the palettes of styled windows follow it, so that the controls' own
// drawing and scroll bars match.
class Theme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY paletteChanged)
    Q_PROPERTY(QColor bg READ bg NOTIFY paletteChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY paletteChanged)
    Q_PROPERTY(QColor surface2 READ surface2 NOTIFY paletteChanged)
    Q_PROPERTY(QColor border READ border NOTIFY paletteChanged)
    Q_PROPERTY(QColor text READ text NOTIFY paletteChanged)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentContrast READ accentContrast NOTIFY paletteChanged)
    Q_PROPERTY(QColor ok READ ok NOTIFY paletteChanged)
    Q_PROPERTY(QColor warn READ warn NOTIFY paletteChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY paletteChanged)
    Q_PROPERTY(QColor dangerSoft READ dangerSoft NOTIFY paletteChanged)
    Q_PROPERTY(int radius READ radius CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)

public:
    // Follows the desktop's preference through the desktop portal.
    explicit Theme(SettingsStore &settings, QObject *parent = nullptr);
    // Follows `scheme`, which outlives the theme.
    Theme(SettingsStore &settings, SystemColorScheme &scheme, QObject *parent = nullptr);

    bool dark() const { return m_dark; }
    QColor bg() const { return color(&Palette::bg); }
    QColor surface() const { return color(&Palette::surface); }
    QColor surface2() const { return color(&Palette::surface2); }
    QColor border() const { return color(&Palette::border); }
    QColor text() const { return color(&Palette::text); }
    QColor textMuted() const { return color(&Palette::textMuted); }
    QColor accent() const { return color(&Palette::accent); }
    QColor accentSoft() const { return color(&Palette::accentSoft); }
    QColor accentContrast() const { return color(&Palette::accentContrast); }
    QColor ok() const { return color(&Palette::ok); }
    QColor warn() const { return color(&Palette::warn); }
    QColor danger() const { return color(&Palette::danger); }
    QColor dangerSoft() const { return color(&Palette::dangerSoft); }
    int radius() const { return 8; }
    QString monoFamily() const { return QStringLiteral("monospace"); }

    // The controls' palette made of the colours above.
    QPalette controlsPalette() const;
    // Gives `target` (a window or an item) the controls' palette, now and on every
    // change, so that the style's own drawing and scroll bars follow the theme.
    Q_INVOKABLE void styleControls(QObject *target);

signals:
    void paletteChanged();

private:
    QColor color(quint32 Palette::*role) const { return QColor(QRgb(Palette::of(m_dark).*role)); }
    bool wantsDark() const;
    void publishControlsPalette();
    void update();
    void onSystemSchemeChanged();

    SettingsStore &m_settings;
    SystemColorScheme *m_scheme;
    bool m_dark = false;
    QList<QPointer<QObject>> m_styled;
};
