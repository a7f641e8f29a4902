// SPDX-License-Identifier: MIT
#pragma once

#include "canceltoken.h"
#include "cliarguments.h"
#include "clioutput.h"
#include "completion.h"
#include "connectionmanager.h"
#include "firmwareserver.h"
#include "interruptibleclock.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <optional>

class Clock;

// firmware check, download and flash: the firmware server's versions, and the
// update through the program's own connection manager.
class FirmwareCommands
{
public:
    FirmwareCommands(Clock &clock, const CliArguments &arguments, const CliOutput &output);

    // firmware download: the image of VERSION, its size and digest checked against the list.
    QCoro::Task<QByteArray> download();
    // firmware check (with a gauge over `transport`, or without one when it is null)
    // and firmware flash (of `image`, else of --release). `reconnect` finds the gauge
    // again after its restart. Answers whether the command succeeded: a flash
    // only when the updated gauge came back updated or with the same version.
    QCoro::Task<bool> run(TransportPtr transport, DeviceCandidate::Reconnect reconnect, std::optional<QByteArray> image);
    // Ctrl-C: cancels a running update, which stops on its own during the transfer
    // (the gauge keeps its firmware) and at once while the gauge restarts; otherwise
    // stops a download or a pending question.
    Interruption cancel();
    // While the image goes to the gauge: what a further Ctrl-C, which ends the
    // program at once, leaves the gauge in; otherwise empty.
    QString cutOffNote() const;

    // The bytes of the .fwud file `path` as an image; fails with the reason they are none.
    static QByteArray checkedImage(QByteArray bytes, const QString &path);

private:
    QCoro::Task<bool> command(std::optional<QByteArray> image);
    QCoro::Task<> check();
    QCoro::Task<bool> flash(std::optional<QByteArray> image);
    // The model's list from the server; fails with the server's error text.
    QCoro::Task<FirmwareManifest> manifest(QString model);
    // The listed `version`'s image, with the download's progress on a terminal.
    QCoro::Task<QByteArray> downloadVersion(FirmwareVersion version, QString model);
    // The confirmation on a terminal unless --yes: true to go on.
    QCoro::Task<bool> confirm(QString what, QString warning);
    QCoro::Task<bool> answer();
    // The update's phase on a terminal.
    void showProgress() const;
    // The model the gauge reports, or the one --model names.
    QString model() const;

    const CliArguments &m_arguments;
    const CliOutput &m_output;
    ConnectionManager m_manager;
    QNetworkAccessManager m_network;
    FirmwareServer m_server;
    std::optional<CancelToken> m_update;
    std::optional<Completion<bool>> m_answer;
};
