#pragma once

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
    QColor bg() const { return pick(0xf2f5f3, 0x0e1210); }
    QColor surface() const { return pick(0xffffff, 0x151a17); }
    QColor surface2() const { return pick(0xebf0ed, 0x1d231f); }
    QColor border() const { return pick(0xd3dcd6, 0x2b332e); }
    QColor text() const { return pick(0x1c2420, 0xe4ebe6); }
    QColor textMuted() const { return pick(0x5c6b63, 0x97a69d); }
    QColor accent() const { return pick(0x197619, 0x4cb85a); }
    QColor accentSoft() const { return pick(0xe2f1e3, 0x183020); }
    QColor accentContrast() const { return pick(0xffffff, 0x0b120e); }
    QColor ok() const { return pick(0x1a7f37, 0x3fb950); }
    QColor warn() const { return pick(0xb26b00, 0xd29922); }
    QColor danger() const { return pick(0xcf222e, 0xf85149); }
    QColor dangerSoft() const { return pick(0xfde8ea, 0x3a1c1f); }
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
    QColor pick(QRgb light, QRgb dark) const { return QColor(m_dark ? dark : light); }
    bool wantsDark() const;
    void publishControlsPalette();
    void update();
    void onSystemSchemeChanged();

    SettingsStore &m_settings;
    SystemColorScheme *m_scheme;
    bool m_dark = false;
    QList<QPointer<QObject>> m_styled;
};
