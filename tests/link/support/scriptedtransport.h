// SPDX-License-Identifier: MIT
#pragma once

#include "transport.h"

#include <QList>
#include <functional>

// A transport played by the test: it records what the client writes, answers
// through a script, and can fail or drop like a real link.
class ScriptedTransport : public Transport
{
public:
    explicit ScriptedTransport(TransportKind kind = TransportKind::Usb, QString label = QStringLiteral("scripted"));

    TransportKind kind() const override { return m_kind; }
    QString label() const override { return m_label; }
    QCoro::Task<> open() override;
    QCoro::Task<> close() override;
    QCoro::Task<> write(QByteArray bytes) override;

    // Called with every write while open; typically answers with reply().
    std::function<void(const QByteArray &)> onWrite;
    // Makes open() or the next writes fail with this text.
    std::optional<QString> openError;
    std::optional<QString> writeError;

    // Delivers bytes to the client at once.
    void feed(const QByteArray &bytes);
    // Delivers bytes from the event loop, as a real link would.
    void reply(const QByteArray &bytes);
    // The link is lost with this error.
    void drop(const QString &error);

    bool isOpen() const { return m_open; }
    int openCount() const { return m_openCount; }
    const QList<QByteArray> &writes() const { return m_writes; }
    QByteArray written() const;
    void clearWrites() { m_writes.clear(); }

private:
    void finish(const CloseReason &reason);

    TransportKind m_kind;
    QString m_label;
    bool m_open = false;
    int m_openCount = 0;
    QList<QByteArray> m_writes;
};
