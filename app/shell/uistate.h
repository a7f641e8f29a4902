// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// Which workspace and device page the window shows, and the small requests
// between views (the page's focus hint, opening the connection menu).
class UiState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(QString devicePage READ devicePage WRITE setDevicePage NOTIFY devicePageChanged)
    Q_PROPERTY(QVariant focus READ focusValue WRITE setFocusValue NOTIFY focusChanged)
    Q_PROPERTY(bool deviceMenu READ deviceMenu WRITE setDeviceMenu NOTIFY deviceMenuChanged)
    Q_PROPERTY(int connectRequest READ connectRequest NOTIFY connectRequestChanged)

public:
    explicit UiState(QObject *parent = nullptr);

    // The device pages in navigation order.
    static const QStringList &devicePages();

    QString workspace() const { return m_workspace; }
    QString devicePage() const { return m_devicePage; }
    QString focus() const { return m_focus; }
    bool deviceMenu() const { return m_deviceMenu; }
    int connectRequest() const { return m_connectRequest; }

    void setWorkspace(const QString &workspace);
    void setDevicePage(const QString &page);
    void setFocus(const QString &focus);
    void setDeviceMenu(bool shown);

    // Asks the connection menu to open.
    Q_INVOKABLE void openConnect();
    // Opens a device page (leaving the page list in the compact layout) with an optional focus hint.
    Q_INVOKABLE void go(const QString &page, const QString &focus = {});

signals:
    void workspaceChanged();
    void devicePageChanged();
    void focusChanged();
    void deviceMenuChanged();
    void connectRequestChanged();

private:
    QVariant focusValue() const;
    void setFocusValue(const QVariant &focus);

    QString m_workspace = QStringLiteral("device");
    QString m_devicePage = QStringLiteral("live");
    QString m_focus; // empty: no hint
    bool m_deviceMenu = true;
    int m_connectRequest = 0;
};
