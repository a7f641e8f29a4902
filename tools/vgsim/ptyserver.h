// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class VirtualGauge;

// Serves a virtual gauge on the master side of a pseudo-terminal pair; the
// program opens the slave path as its serial port. A pulled cable hangs the
// pair up and opens a fresh one under a new path. With the gauge's `link`
// option a symbolic link follows the path while the gauge is up and is gone
// while it restarts, as a /dev/serial/by-id/ link does.
class PtyServer : public QObject
{
    Q_OBJECT

public:
    // Throws std::runtime_error when no pseudo-terminal can be opened, or when
    // the link's path is taken by something other than a symbolic link.
    explicit PtyServer(VirtualGauge &gauge, QObject *parent = nullptr);
    ~PtyServer() override;

    QString path() const { return m_path; }

signals:
    // A new pair after a pulled cable.
    void pathChanged(const QString &path);

private:
    void openPair();
    void closePair();
    void readMaster();
    void send(const QByteArray &bytes);
    void flush();
    void pullCable();
    // The link to the current path while the gauge is up; none while it restarts.
    void placeLink();

    VirtualGauge &m_gauge;
    int m_master = -1;
    int m_slave = -1; // held open, so the master never sees a hang-up between clients
    QString m_path;
    QString m_link;
    QSocketNotifier *m_readable = nullptr;
    QSocketNotifier *m_writable = nullptr;
    QByteArray m_pending; // gauge output the line has not taken yet
};
