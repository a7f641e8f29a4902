// SPDX-License-Identifier: MIT
#include "scriptedgauge.h"

#include <QRegularExpression>
#include <QStringList>

ScriptedGauge::ScriptedGauge(std::shared_ptr<ScriptedTransport> transport, Firmware firmware)
    : info{{"device", "VG-100"}, {"sn", "01234"}, {"fw", "2.1.0"}, {"cli", "1.4"}, {"proto", "2"},
           {"caps", "prj,metr,scan,speed,probe,cfg"}, {"maxchunk", "256"}}
    , m_transport(std::move(transport))
    , m_firmware(firmware)
{
    // From here on every client write passes through this gauge, which answers through reply().
    m_transport->onWrite = [this](const QByteArray &bytes) { onWrite(bytes); };
}

void ScriptedGauge::sendEvent(const QString &line)
{
    send(line);
}

QStringList ScriptedGauge::commands() const
{
    // Removes only a leading number and its space, so "12 info" becomes "info" and command-line
    // lines stay whole.
    static const QRegularExpression requestId(QStringLiteral("^\\d+ "));
    QStringList commands;
    // The line is a copy, so remove() leaves m_received untouched.
    for (QString line : m_received)
        commands.append(line.remove(requestId));
    return commands;
}

int ScriptedGauge::requestCount(const QString &command) const
{
    int count = 0;
    for (const QString &line : m_received) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Counts lines whose first word starts with a digit: "3 info" counts for "info", a bare
        // "info" does not.
        count += words.size() >= 2 && words[0].front().isDigit() && words[1] == command;
    }
    return count;
}

void ScriptedGauge::onWrite(const QByteArray &bytes)
{
    // Writes can split or join lines: "1 in" then "fo\n" yield one line "1 info". Trimming handles
    // "\r\n"; blank lines are neither recorded nor answered.
    m_pending += bytes;
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (!line.isEmpty()) {
            m_received.append(line);
            handleLine(line);
        }
    }
}

void ScriptedGauge::handleLine(const QString &line)
{
    // A silent gauge still records every line but never answers.
    if (m_firmware == Firmware::Silent)
        return;
    if (m_v2)
        answerV2(line);
    else
        answerCommandLine(line);
}

void ScriptedGauge::answerCommandLine(const QString &line)
{
    // The bootloader answers only these four lines, never echoes and never switches to v2.
    if (m_firmware == Firmware::Bootloader) {
        if (line == QLatin1String("version") || line == QLatin1String("proto 2"))
            send(QStringLiteral("bootloader v2.4"));
        else if (line == QLatin1String("get_device"))
            send(QStringLiteral("VG-100"));
        else if (line == QLatin1String("hw_version"))
            send(QStringLiteral("1.2"));
        return;
    }
    // The echo goes out before the answer, so the client sees its own command first.
    if (m_echo)
        send(line);
    if (line == QLatin1String("proto 2")) {
        if (m_firmware == Firmware::CommandLineOnly) {
            send(QStringLiteral("Available commands:"));
            send(QStringLiteral("  - version"));
        } else if (busyProbes > 0) {
            // Each probe uses up one busy answer: with busyProbes 2, the third "proto 2" switches
            // to v2.
            --busyProbes;
            send(QStringLiteral("0 ERR busy"));
        } else {
            // The switch happens before the answer, so the client's next line already goes to
            // answerV2.
            m_v2 = true;
            send(QStringLiteral("0 OK proto=2"));
        }
    } else if (line == QLatin1String("version")) {
        send(QStringLiteral("Qor VgCli v1.1"));
    } else if (line == QLatin1String("echo off")) {
        m_echo = false;
        send(QStringLiteral("echo disabled"));
    } else if (line == QLatin1String("echo on")) {
        m_echo = true;
        send(QStringLiteral("echo enabled"));
    } else if (line.startsWith(QLatin1String("set_date ")) || line.startsWith(QLatin1String("set_time "))) {
        send(QStringLiteral("success"));
    } else if (line == QLatin1String("get_device")) {
        send(info.value("device"));
    } else if (line == QLatin1String("get_serial_id")) {
        send(info.value("sn"));
    } else if (line == QLatin1String("fw_version")) {
        send(QStringLiteral("1.0.7"));
    } else if (line == QLatin1String("listen on")) {
        send(QStringLiteral("start"));
    } else if (line == QLatin1String("x")) {
        send(QStringLiteral("listen off"));
    }
}

void ScriptedGauge::answerV2(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A line without both an id and a word gets no answer at all.
    if (words.size() < 2)
        return;
    const QString &id = words[0];
    const QString &command = words[1];
    const QString argument = words.value(2);
    // Failures are checked before the request word, so any word, even an unknown one, can be made
    // to fail.
    if (failures.contains(command)) {
        send(QStringLiteral("%1 ERR %2").arg(id, failures.value(command)));
        return;
    }
    // Fields come out in QHash order, which is unspecified, so tests must not compare these
    // answers as whole text.
    auto fieldsOf = [](const QHash<QString, QString> &fields) {
        QStringList tokens;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            tokens.append(it.key() + QLatin1Char('=') + it.value());
        return tokens.join(QLatin1Char(' '));
    };
    if (command == QLatin1String("info")) {
        send(id + QStringLiteral(" OK ") + fieldsOf(info));
    } else if (command == QLatin1String("periph")) {
        send(id + QStringLiteral(" OK ") + fieldsOf(periph));
    } else if (command == QLatin1String("live")) {
        send(argument == QLatin1String("on") ? id + QStringLiteral(" OK v=5920 p=1 e=0") : id + QStringLiteral(" OK"));
    } else if (command == QLatin1String("msc")) {
        send(id + QStringLiteral(" OK msc=0"));
    } else if (command == QLatin1String("datetime")) {
        send(id + QStringLiteral(" OK time=2026-12-13T10:20:30"));
    } else if (command == QLatin1String("proto")) {
        send(id + QStringLiteral(" OK"));
        m_v2 = argument == QLatin1String("2");
    } else {
        send(id + QStringLiteral(" ERR bad_args"));
    }
}

void ScriptedGauge::send(const QString &line)
{
    // Answers end with CRLF and arrive from the event loop, after the client's write has returned.
    m_transport->reply(line.toUtf8() + "\r\n");
}
