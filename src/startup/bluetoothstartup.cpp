// SPDX-License-Identifier: MIT
#include "bluetoothstartup.h"

#include <QBluetoothLocalDevice>

namespace {

// Qt Bluetooth reports a missing stack through its own warnings; start-up
// reports it in one line of its own instead.
void discardMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

std::optional<LocalizedText> startBluetooth()
{
    const QtMessageHandler previous = qInstallMessageHandler(discardMessage);
    const bool hasAdapter = !QBluetoothLocalDevice::allDevices().isEmpty();
    qInstallMessageHandler(previous);
    if (!hasAdapter)
        return LocalizedText{QStringLiteral("start.bleNoAdapter"), {}};
    return std::nullopt;
}
