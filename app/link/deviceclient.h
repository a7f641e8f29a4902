// SPDX-License-Identifier: MIT
#pragma once

#include "canceltoken.h"
#include "deviceidentity.h"
#include "listenerset.h"
#include "liveevent.h"
#include "transport.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <functional>

// How a firmware image is sent; the update flow around it fills these.
struct FirmwareUploadOptions
{
    // The phase ("erase", "prepare", "upload", "finish"), the image bytes sent so
    // far, and the total.
    std::function<void(const QString &phase, qint64 sent, qint64 total)> onProgress;
    CancelToken cancel;
    int chunk = 0; // protocol v2: a smaller chunk than the gauge's maxchunk; 0 for maxchunk
};

// What the connection manager and the device functions use of either protocol.
class DeviceClient
{
public:
    virtual ~DeviceClient() = default;

    virtual int protocol() const = 0;
    virtual DeviceIdentity identity() const = 0;
    virtual bool isConnected() const = 0;
    virtual bool listening() const = 0;
    virtual TransportKind transportKind() const = 0;

    virtual Remover onLive(std::function<void(const LiveEvent &)> listener) = 0;
    // Once, when the link ends: nothing after a requested disconnect, the error after a loss.
    virtual Remover onDisconnect(std::function<void(const CloseReason &)> listener) = 0;

    // Protocol v2 answers the gauge's measurement parameters; protocol v1 none.
    virtual QCoro::Task<std::optional<LiveParams>> liveStart() = 0;
    virtual QCoro::Task<> liveStop() = 0;
    // The gauge's clock, from a local date and time.
    virtual QCoro::Task<> setDateTime(QDateTime local) = 0;
    virtual QCoro::Task<> firmwareUpload(QByteArray image, FirmwareUploadOptions options) = 0;
    virtual QCoro::Task<> reboot() = 0;
    // With restore, the gauge is put back as the client found it.
    virtual QCoro::Task<> disconnect(bool restore = true) = 0;
};

using DeviceClientPtr = std::shared_ptr<DeviceClient>;
