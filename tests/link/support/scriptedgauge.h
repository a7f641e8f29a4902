// SPDX-License-Identifier: MIT
#pragma once

#include "scriptedtransport.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// A small gauge behind a ScriptedTransport, enough for detection and connection
// tests: a command line (echo on until "echo off"), a switch to protocol v2 on
// "proto 2", the v2 requests info, periph, live, msc, datetime and proto, or a
// bootloader.
class ScriptedGauge
{
public:
    enum class Firmware { V2, CommandLineOnly, Bootloader, Silent };

    ScriptedGauge(std::shared_ptr<ScriptedTransport> transport, Firmware firmware);

    // The fields of the `info` answer; change them before connecting.
    QHash<QString, QString> info;
    QHash<QString, QString> periph;
    // Probes answered "0 ERR busy" before the gauge accepts protocol v2.
    int busyProbes = 0;
    // A v2 request word answered with this ERR code instead.
    QHash<QString, QString> failures;

    bool inV2() const { return m_v2; }
    // Every line the program sent, in order.
    const QStringList &received() const { return m_received; }
    // The same without the ids of v2 requests ("datetime 2026-01-02T03:04:05").
    QStringList commands() const;
    // How many v2 requests of this word arrived.
    int requestCount(const QString &command) const;
    void sendEvent(const QString &line);

private:
    void onWrite(const QByteArray &bytes);
    void handleLine(const QString &line);
    void answerCommandLine(const QString &line);
    void answerV2(const QString &line);
    void send(const QString &line);

    std::shared_ptr<ScriptedTransport> m_transport;
    Firmware m_firmware;
    bool m_v2 = false;
    bool m_echo = true;
    QByteArray m_pending;
    QStringList m_received;
};
