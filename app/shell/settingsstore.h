#pragma once

#include <QObject>
#include <QString>

class KeyValueStore;

// The program's own settings: colour theme and the live tolerance band.
class SettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(int themeTick READ themeTick NOTIFY themeTickChanged)

public:
    explicit SettingsStore(KeyValueStore *store, QObject *parent = nullptr);

    QString theme() const { return m_theme; }
    int themeTick() const { return m_themeTick; }

signals:
    void themeChanged();
    void themeTickChanged();

private:
    KeyValueStore *m_store;
    QString m_theme = QStringLiteral("system");
    int m_themeTick = 0;
};
