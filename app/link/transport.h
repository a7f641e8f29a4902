// SPDX-License-Identifier: MIT
#pragma once

#include "listenerset.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

enum class TransportKind { Usb, Ble };

// "usb" or "ble".
QString transportKindName(TransportKind kind);

// Why a link closed: nothing when the close was asked for, else the error's text.
using CloseReason = std::optional<QString>;

// A byte link to the gauge (a USB serial port or Bluetooth LE). Protocol layers
// only see this. Shared ownership: a running operation keeps its transport alive.
class Transport : public std::enable_shared_from_this<Transport>
{
public:
    virtual ~Transport() = default;

    virtual TransportKind kind() const = 0;
    // What the interface shows for the open link.
    virtual QString label() const = 0;

    // Throws the host's or the platform's error (AppError) when the link does not open.
    virtual QCoro::Task<> open() = 0;
    // Does nothing when the link is not open.
    virtual QCoro::Task<> close() = 0;
    // Writes reach the gauge in the order of the calls; throws TransportError
    // (portClosedText()) when the link is not open.
    virtual QCoro::Task<> write(QByteArray bytes) = 0;

    // Every received chunk, in arrival order; chunk boundaries mean nothing.
    Remover onData(std::function<void(const QByteArray &)> listener) { return m_data.add(std::move(listener)); }
    // Once per open period, when the link closes.
    Remover onClose(std::function<void(const CloseReason &)> listener) { return m_closed.add(std::move(listener)); }

protected:
    ListenerSet<const QByteArray &> m_data;
    ListenerSet<const CloseReason &> m_closed;
};

using TransportPtr = std::shared_ptr<Transport>;

// Closes the link on a path that is already failing: a close failure is dropped.
QCoro::Task<> closeQuietly(TransportPtr transport);
