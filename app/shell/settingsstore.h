// SPDX-License-Identifier: MIT
#pragma once

#include "storedsettings.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

class HostCommands;
class KeyValueStore;

// The program's own settings: colour theme and the live tolerance band, kept as
// JSON under "vlm.settings"; also the facts the About box shows.
class SettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    // {enabled, min, max}
    Q_PROPERTY(QVariantMap tolerance READ toleranceMap NOTIFY toleranceChanged)
    Q_PROPERTY(int themeTick READ themeTick NOTIFY themeTickChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString programPage READ programPage CONSTANT)
    // True once openGuide() found no user's guide beside the program.
    Q_PROPERTY(bool guideMissing READ guideMissing NOTIFY guideMissingChanged)

public:
    // Loads the stored settings; without a store the defaults stay and nothing is written.
    explicit SettingsStore(KeyValueStore *store, QObject *parent = nullptr);

    QString theme() const { return m_theme; }
    Tolerance tolerance() const { return m_tolerance; }
    QVariantMap toleranceMap() const;
    int themeTick() const { return m_themeTick; }

    // Sets the theme (not validated), applies and saves it.
    Q_INVOKABLE void setTheme(const QString &theme);
    // Replaces the band and saves it; fields missing from the map take their defaults.
    void setTolerance(const Tolerance &tolerance);
    Q_INVOKABLE void setTolerance(const QVariantMap &tolerance);
    Q_INVOKABLE void setToleranceEnabled(bool enabled);
    // `which` is "min" or "max"; `text` in millimetres (Tolerance::parseLimit). An
    // invalid text or name changes nothing.
    Q_INVOKABLE void setToleranceLimit(const QString &which, const QString &text);
    // The effective colours may have changed: everyone drawing with them redraws.
    Q_INVOKABLE void applyTheme();
    Q_INVOKABLE void save();

    static QString version();
    static QString programPage();
    // Where openProgramPage() sends the address (the host checks every link it opens).
    void setHostCommands(HostCommands *commands) { m_commands = commands; }
    // Opens the program page through the host's open_link (nothing without the
    // host); a failure goes to the console only, prefixed "open_link:".
    Q_INVOKABLE void openProgramPage();
    // Opens the installed user's guide through the host's open_guide; when there is
    // none, guideMissing turns true. A failure goes to the console, prefixed "open_guide:".
    Q_INVOKABLE void openGuide();
    bool guideMissing() const { return m_guideMissing; }

signals:
    void themeChanged();
    void toleranceChanged();
    void themeTickChanged();
    void guideMissingChanged();

private:
    void load();
    void setGuideMissing(bool missing);
    QCoro::Task<> openGuideThroughHost();

    KeyValueStore *m_store;
    HostCommands *m_commands = nullptr;
    QString m_theme = StoredSettings().theme;
    Tolerance m_tolerance;
    int m_themeTick = 0;
    bool m_guideMissing = false;
};
