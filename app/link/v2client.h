// SPDX-License-Identifier: MIT
#pragma once

#include "deviceclient.h"
#include "deviceinfo.h"
#include "v2link.h"
#include "v2records.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The protocol v2 client: the request catalogue with its time limits and retries,
// the `info` handshake, the keep-alive and the translation of events.
class V2Client : public DeviceClient, public std::enable_shared_from_this<V2Client>
{
public:
    // Time-limit bases of the requests.
    enum class Base { Normal, List, Erase, MemErase };

    static constexpr qint64 kKeepAliveTickMs = 5000;
    static constexpr qint64 kKeepAliveIdleMs = 15000;
    static constexpr int kAttempts = 3;
    static constexpr int kFirmwareAttempts = 2; // whole transfers, when the final check fails

    // (offset, size) after every chunk of a file read.
    using ReadProgress = std::function<void(qint64 offset, qint64 size)>;

    explicit V2Client(TransportPtr transport, Clock &clock = Clock::system());
    ~V2Client() override;

    // Base, plus the link's extra time, plus `bytes` at the link's rate, in ms.
    static qint64 timeLimit(TransportKind kind, Base base, qint64 bytes = 0);

    int protocol() const override { return 2; }
    DeviceIdentity identity() const override { return m_identity; }
    bool isConnected() const override { return m_link->isOpen(); }
    bool listening() const override { return m_live; }
    TransportKind transportKind() const override { return m_transport->kind(); }
    const DeviceInfo &info() const { return m_info; }
    bool has(const QString &cap) const { return m_info.has(cap); }

    Remover onLive(std::function<void(const LiveEvent &)> listener) override;
    Remover onDisconnect(std::function<void(const CloseReason &)> listener) override;
    Remover onSelect(std::function<void(const SelectEvent &)> listener);
    Remover onStore(std::function<void(const StoreEvent &)> listener);
    Remover onPeriph(std::function<void(const V2Fields &)> listener);

    // The handshake: `info`, and over Bluetooth the keep-alive from here on.
    QCoro::Task<> init();
    QCoro::Task<DeviceInfo> refreshInfo();

    QCoro::Task<std::optional<LiveParams>> liveStart() override;
    QCoro::Task<> liveStop() override;
    QCoro::Task<QString> datetime();
    QCoro::Task<> setDateTime(QDateTime local) override;
    // Reads the USB drive state, or switches it; answers whether it is on.
    QCoro::Task<bool> msc(std::optional<bool> on = std::nullopt);

    QCoro::Task<QList<ProjectRow>> prjList();
    QCoro::Task<QString> prjCreate(std::optional<QString> name = std::nullopt);
    QCoro::Task<QString> prjRename(QString oldName, QString newName);
    // Answers the project now current (empty when the gauge names none).
    QCoro::Task<QString> prjDelete(QString name);
    QCoro::Task<PrjSelection> prjSelect(QString name);

    QCoro::Task<QList<MetrFileRow>> metrList(QString project);
    QCoro::Task<QString> metrCreate(QString project, std::optional<QString> name = std::nullopt);
    QCoro::Task<QString> metrRename(QString project, QString oldName, QString newName);
    // Answers the active points file.
    QCoro::Task<QString> metrDelete(QString project, QString name);
    QCoro::Task<MetrSelection> metrSelect(QString project, QString name);
    // Deletes record `index` (from 0); `count` is the number of records last read.
    // Answers the records left.
    QCoro::Task<int> metrDelRec(QString project, QString name, int index, std::optional<int> count = std::nullopt);

    // kind: "a" or "b".
    QCoro::Task<QList<ScanFileRow>> scanList(QString project, QString kind);
    QCoro::Task<> scanDelete(QString project, QString kind, QString name);
    // kind: "metr", "a" or "b"; read in chunks of maxchunk.
    QCoro::Task<QByteArray> readFile(QString project, QString kind, QString name, ReadProgress onProgress = {});

    QCoro::Task<QList<SpeedRow>> speedList();
    QCoro::Task<SpeedValue> speedGet();
    QCoro::Task<SpeedValue> speedSet(int velocity);
    QCoro::Task<SpeedValue> speedSelect(QString id);
    QCoro::Task<> speedCustomSet(QString id, int velocity);

    QCoro::Task<QList<ProbeTemplateRow>> probeTemplates();
    QCoro::Task<QList<ProbeRow>> probeList();
    QCoro::Task<ProbeSelection> probeSelect(int index);
    // Answers the new probe's index, -1 when the gauge names none.
    QCoro::Task<int> probeAdd(int type, QString serialNumber);
    // Answers the probe now current.
    QCoro::Task<QString> probeDelete(int index);

    // All fields of the answer; `keys` limits the request to those settings.
    QCoro::Task<V2Fields> cfgGet(QStringList keys = {});
    // One key=value argument per change; nothing is sent without changes.
    QCoro::Task<> cfgSet(QList<std::pair<QString, QString>> changes);
    QCoro::Task<> resetSettings();
    QCoro::Task<> memErase();
    QCoro::Task<V2Fields> periph();

    QCoro::Task<> firmwareUpload(QByteArray image, FirmwareUploadOptions options) override;
    // No answer, or a link cut off, counts as success: the gauge is restarting.
    QCoro::Task<> reboot() override;
    QCoro::Task<> disconnect(bool restore = true) override;

private:
    QCoro::Task<V2Answer> call(const QString &command, QList<V2Arg> args = {}, Base base = Base::Normal,
                               qint64 bytes = 0, QByteArray payload = {});
    QCoro::Task<V2Answer> readChunk(const QString &project, const QString &kind, const QString &name, qint64 offset,
                                    qint64 length);
    QCoro::Task<> firmwareAttempt(QByteArray data, FirmwareUploadOptions options);
    QCoro::Task<> sendFirmwareChunk(QByteArray chunk);
    QCoro::Task<> sendFirmware(QByteArray data, FirmwareUploadOptions options);
    QCoro::Task<SpeedValue> speedRequest(QString command, QList<V2Arg> args);
    void startKeepAlive();
    void stopKeepAliveUnlessBle();
    void keepAliveTick();
    QCoro::Task<> sendKeepAlive();
    void handleEvent(const QString &name, const V2Fields &fields);
    void handleClose(const CloseReason &reason);

    TransportPtr m_transport;
    Clock &m_clock;
    V2LinkPtr m_link;
    DeviceInfo m_info;
    DeviceIdentity m_identity;
    bool m_live = false;
    bool m_mscOff = false;       // this client switched the gauge's USB drive off
    bool m_closing = false;
    bool m_notified = false;
    bool m_keepAliveBusy = false;
    qint64 m_lastRequest = 0;
    ClockTimer m_keepAlive;
    Remover m_removeEvent;
    Remover m_removeClose;

    ListenerSet<const LiveEvent &> m_liveListeners;
    ListenerSet<const CloseReason &> m_disconnectListeners;
    ListenerSet<const SelectEvent &> m_selectListeners;
    ListenerSet<const StoreEvent &> m_storeListeners;
    ListenerSet<const V2Fields &> m_periphListeners;
};

using V2ClientPtr = std::shared_ptr<V2Client>;
