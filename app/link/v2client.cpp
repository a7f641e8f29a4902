// SPDX-License-Identifier: MIT
#include "v2client.h"

#include "crc32.h"
#include "detachedtask.h"
#include "firmwareerror.h"
#include "fwudimage.h"
#include "linkerrors.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Link speeds that timeLimit turns a byte count into, as extra wait in ms.
constexpr qint64 kUsbRate = 2000; // bytes per second
constexpr qint64 kBleRate = 1000;
// Added to every Bluetooth limit, whatever the base.
constexpr qint64 kBleExtraMs = 3000;
// Expected sizes of list answers that have no length in advance, charged like payload bytes.
constexpr qint64 kListAllowanceSpeeds = 5000; // bytes
constexpr qint64 kListAllowanceTemplates = 1000;
constexpr qint64 kListAllowanceProbes = 2000;

qint64 baseMs(V2Client::Base base)
{
    // An out-of-range Base value falls back to Normal's 2000 ms.
    switch (base) {
    case V2Client::Base::Normal:
        return 2000;
    case V2Client::Base::List:
        return 10000;
    case V2Client::Base::Erase:
        return 90000;
    case V2Client::Base::MemErase:
        return 120000;
    }
    return 2000;
}

int intField(const V2Fields &fields, const QString &key, int fallback = 0)
{
    return v2Int(fields, key).value_or(fallback);
}

// A count; 0 when missing, negative or beyond int's range.
int countField(const V2Fields &fields, const QString &key)
{
    return std::max(intField(fields, key), 0);
}

// A file's size in bytes; 0 when missing or negative.
qint64 sizeField(const V2Fields &fields)
{
    // The size is read as a 64-bit number, so files beyond int's range keep their size.
    return std::max<qint64>(v2Number(fields, u"size"_s, 0), 0);
}

// A file time; the gauge writes 1980-01-01T00:00:00 when its clock was never set.
std::optional<QString> fileTime(const V2Fields &fields)
{
    const auto mtime = v2Text(fields, u"mtime"_s);
    // Only the prefix is compared, so any trailing part after the seconds still counts as a
    // never-set clock.
    if (mtime && mtime->startsWith(u"1980-01-01T00:00:00"_s))
        return std::nullopt;
    return mtime;
}

ProjectRow projectRow(const V2Fields &f)
{
    return {f.value(u"name"_s), countField(f, u"metr"_s), countField(f, u"a"_s), countField(f, u"b"_s),
            v2Flag(f, u"current"_s)};
}

MetrFileRow metrFileRow(const V2Fields &f)
{
    return {f.value(u"name"_s), sizeField(f), fileTime(f), countField(f, u"records"_s), v2Flag(f, u"active"_s)};
}

ScanFileRow scanFileRow(const V2Fields &f)
{
    return {f.value(u"name"_s), sizeField(f), fileTime(f)};
}

SpeedRow speedRow(const V2Fields &f)
{
    // A speed without a category is filed under "other".
    return {f.value(u"id"_s), v2Text(f, u"cat"_s).value_or(u"other"_s), f.value(u"name"_s), intField(f, u"v"_s),
            v2Flag(f, u"current"_s)};
}

ProbeTemplateRow probeTemplateRow(const V2Fields &f)
{
    return {intField(f, u"type"_s), f.value(u"name"_s), v2Flag(f, u"ee"_s)};
}

ProbeRow probeRow(const V2Fields &f)
{
    // offset, dead and level stay as the gauge's text; only idx and type are parsed.
    return {intField(f, u"idx"_s),    intField(f, u"type"_s),  f.value(u"name"_s),  f.value(u"sn"_s),
            f.value(u"offset"_s),     f.value(u"dead"_s),      f.value(u"level"_s), v2Flag(f, u"current"_s)};
}

// The rows come out in the gauge's order, one record per row, so the list is reserved once.
template<typename Row>
QList<Row> rowsOf(const V2Answer &answer, Row (*toRow)(const V2Fields &))
{
    QList<Row> rows;
    rows.reserve(answer.rows.size());
    for (const V2Fields &fields : answer.rows)
        rows.append(toRow(fields));
    return rows;
}

LiveParams liveParams(const V2Fields &f)
{
    return {intField(f, u"v"_s), intField(f, u"p"_s), intField(f, u"e"_s)};
}

// This client always reports app mode and protocol 2. Missing hardware or boot versions become
// empty strings.
DeviceIdentity identityOf(const DeviceInfo &info)
{
    DeviceIdentity identity;
    identity.mode = u"app"_s;
    identity.protocol = 2;
    identity.cliVersion = info.cli;
    identity.device = info.device;
    identity.serialId = info.sn;
    identity.fwVersion = info.fw;
    identity.hwVersion = info.hw.value_or(QString());
    identity.bootVersion = info.boot.value_or(QString());
    return identity;
}

// YYYY-MM-DDTHH:MM:SS of the local date and time.
QByteArray dateTimeText(const QDateTime &local)
{
    const QDate date = local.date();
    const QTime time = local.time();
    // Each part is zero-padded, the year to four digits and the rest to two, so the text always
    // has a fixed length.
    return u"%1-%2-%3T%4:%5:%6"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .toLatin1();
}

void report(const FirmwareUploadOptions &options, const QString &phase, qint64 sent, qint64 total)
{
    if (options.onProgress)
        options.onProgress(phase, sent, total);
}

void throwIfCancelled(const CancelToken &cancel)
{
    if (cancel.isCancelled())
        throw CancelledError();
}

// The final check of the written image failed.
bool isVerifyFailure(const DeviceError &error)
{
    // Only these two codes of fwud_end make firmwareUpload repeat the whole transfer.
    return error.command() == u"fwud_end"_s && (error.code() == u"crc"_s || error.code() == u"io"_s);
}

// The gauge's refusals of a firmware transfer that have a reason of their own.
std::optional<FirmwareError> firmwareErrorOf(const DeviceError &error)
{
    const QString code = error.code();
    const QString detail = error.detail().value_or(QString());
    std::optional<QString> reason;
    // Any pair of code and detail not listed leaves reason empty, so the caller rethrows the
    // DeviceError unchanged.
    if (code == u"bad_args"_s && detail == u"hex"_s)
        reason = u"not_image"_s;
    else if ((code == u"too_long"_s && detail == u"zone"_s) || (code == u"bad_args"_s && detail == u"size"_s))
        reason = u"too_big"_s;
    else if (isVerifyFailure(error))
        reason = u"verify"_s;
    else if (code == u"busy"_s && detail == u"fwud"_s)
        reason = u"busy"_s;
    if (!reason)
        return std::nullopt;
    return FirmwareError(*reason, error.message());
}

} // namespace

// m_link is built from m_transport after the move, which relies on m_transport being declared
// before m_link.
V2Client::V2Client(TransportPtr transport, Clock &clock)
    : m_transport(std::move(transport))
    , m_clock(clock)
    , m_link(std::make_shared<V2Link>(m_transport, clock))
    , m_lastRequest(clock.now())
    , m_keepAlive(clock)
{
    // Both listeners capture this; the destructor removes them, so the link does not call into a
    // destroyed client.
    m_removeEvent = m_link->onEvent([this](const QString &name, const V2Fields &fields) { handleEvent(name, fields); });
    m_removeClose = m_link->onClose([this](const CloseReason &reason) { handleClose(reason); });
}

V2Client::~V2Client()
{
    m_removeEvent();
    m_removeClose();
}

qint64 V2Client::timeLimit(TransportKind kind, Base base, qint64 bytes)
{
    const bool usb = kind == TransportKind::Usb;
    const qint64 rate = usb ? kUsbRate : kBleRate;
    // The byte allowance is rounded up. For Bluetooth with the Normal base and 2500 bytes, this
    // gives 2000 + 3000 + 2500 = 7500 ms. For USB with the List base and 5000 bytes, it gives
    // 10000 + 2500 = 12500 ms. A single USB byte still adds 1 ms.
    const qint64 allowance = (bytes * 1000 + rate - 1) / rate;
    return baseMs(base) + (usb ? 0 : kBleExtraMs) + allowance;
}

Remover V2Client::onLive(std::function<void(const LiveEvent &)> listener)
{
    return m_liveListeners.add(std::move(listener));
}

Remover V2Client::onDisconnect(std::function<void(const CloseReason &)> listener)
{
    return m_disconnectListeners.add(std::move(listener));
}

Remover V2Client::onSelect(std::function<void(const SelectEvent &)> listener)
{
    return m_selectListeners.add(std::move(listener));
}

Remover V2Client::onStore(std::function<void(const StoreEvent &)> listener)
{
    return m_storeListeners.add(std::move(listener));
}

Remover V2Client::onPeriph(std::function<void(const V2Fields &)> listener)
{
    return m_periphListeners.add(std::move(listener));
}

QCoro::Task<V2Answer> V2Client::call(const QString &command, QList<V2Arg> args, Base base, qint64 bytes,
                                     QByteArray payload)
{
    // Every request, the keep-alive's own msc included, restarts the idle time that keepAliveTick
    // measures.
    m_lastRequest = m_clock.now();
    return m_link->request(command, std::move(args),
                           V2RequestOptions{timeLimit(m_transport->kind(), base, bytes), std::move(payload)});
}

QCoro::Task<> V2Client::init()
{
    // self keeps the client alive across each await. Every coroutine here starts this way, so the
    // client must already be owned by a shared_ptr, or shared_from_this throws.
    auto self = shared_from_this();
    co_await refreshInfo();
    // Bluetooth links always run the keep-alive; USB runs it only after msc is turned off.
    if (m_transport->kind() == TransportKind::Ble)
        startKeepAlive();
}

QCoro::Task<DeviceInfo> V2Client::refreshInfo()
{
    auto self = shared_from_this();
    const V2Answer answer = co_await call(u"info"_s);
    // The cached info also supplies maxchunk to readFile and sendFirmware.
    m_info = DeviceInfo::fromFields(answer.fields);
    m_identity = identityOf(m_info);
    // A copy: co_return of an lvalue moves from it.
    co_return DeviceInfo(m_info);
}

QCoro::Task<std::optional<LiveParams>> V2Client::liveStart()
{
    auto self = shared_from_this();
    const QList<V2Arg> args{u"on"_s};
    const V2Answer answer = co_await call(u"live"_s, args);
    // The flag is set only after the gauge accepts, so a refused start leaves liveStop with
    // nothing to do.
    m_live = true;
    co_return liveParams(answer.fields);
}

QCoro::Task<> V2Client::liveStop()
{
    auto self = shared_from_this();
    if (!m_live)
        co_return;
    // Cleared first: a stop that fails still leaves the client not live.
    m_live = false;
    const QList<V2Arg> args{u"off"_s};
    co_await call(u"live"_s, args);
}

QCoro::Task<QString> V2Client::datetime()
{
    auto self = shared_from_this();
    const V2Answer answer = co_await call(u"datetime"_s);
    co_return answer.fields.value(u"time"_s);
}

QCoro::Task<> V2Client::setDateTime(QDateTime local)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{V2Arg::raw(dateTimeText(local))};
    co_await call(u"datetime"_s, args);
}

QCoro::Task<bool> V2Client::msc(std::optional<bool> on)
{
    auto self = shared_from_this();
    QList<V2Arg> args;
    // Without an argument the command only queries the state; the keep-alive uses that form.
    if (on)
        args.append(*on ? u"on"_s : u"off"_s);
    const V2Answer answer = co_await call(u"msc"_s, args);
    m_info.msc = v2Flag(answer.fields, u"msc"_s);
    // Turning msc off starts the keep-alive and sets m_mscOff, so a restoring disconnect turns msc
    // back on. Turning it on stops the keep-alive except on Bluetooth. A plain query changes
    // neither.
    if (on && !*on) {
        m_mscOff = true;
        startKeepAlive();
    } else if (on) {
        m_mscOff = false;
        stopKeepAliveUnlessBle();
    }
    co_return m_info.msc;
}

QCoro::Task<QList<ProjectRow>> V2Client::prjList()
{
    auto self = shared_from_this();
    const V2Answer answer = co_await call(u"prj_list"_s, {}, Base::List);
    co_return rowsOf(answer, projectRow);
}

QCoro::Task<QString> V2Client::prjCreate(std::optional<QString> name)
{
    auto self = shared_from_this();
    QList<V2Arg> args;
    if (name)
        args.append(*name);
    const V2Answer answer = co_await call(u"prj_create"_s, args);
    // The gauge's chosen name wins, then the name asked for, then an empty string.
    co_return v2Text(answer.fields, u"name"_s).value_or(name.value_or(QString()));
}

QCoro::Task<QString> V2Client::prjRename(QString oldName, QString newName)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{oldName, newName};
    const V2Answer answer = co_await call(u"prj_rename"_s, args);
    co_return v2Text(answer.fields, u"name"_s).value_or(newName);
}

QCoro::Task<QString> V2Client::prjDelete(QString name)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{name};
    const V2Answer answer = co_await call(u"prj_delete"_s, args, Base::List);
    co_return answer.fields.value(u"current"_s);
}

QCoro::Task<PrjSelection> V2Client::prjSelect(QString name)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{name};
    const V2Answer answer = co_await call(u"prj_select"_s, args);
    co_return PrjSelection{v2Text(answer.fields, u"name"_s).value_or(name), answer.fields.value(u"metr"_s)};
}

QCoro::Task<QList<MetrFileRow>> V2Client::metrList(QString project)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{project};
    const V2Answer answer = co_await call(u"metr_list"_s, args, Base::List);
    co_return rowsOf(answer, metrFileRow);
}

QCoro::Task<QString> V2Client::metrCreate(QString project, std::optional<QString> name)
{
    auto self = shared_from_this();
    QList<V2Arg> args{project};
    if (name)
        args.append(*name);
    const V2Answer answer = co_await call(u"metr_create"_s, args);
    co_return v2Text(answer.fields, u"name"_s).value_or(name.value_or(QString()));
}

QCoro::Task<QString> V2Client::metrRename(QString project, QString oldName, QString newName)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{project, oldName, newName};
    const V2Answer answer = co_await call(u"metr_rename"_s, args);
    co_return v2Text(answer.fields, u"name"_s).value_or(newName);
}

QCoro::Task<QString> V2Client::metrDelete(QString project, QString name)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{project, name};
    const V2Answer answer = co_await call(u"metr_delete"_s, args);
    co_return answer.fields.value(u"active"_s);
}

QCoro::Task<MetrSelection> V2Client::metrSelect(QString project, QString name)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{project, name};
    const V2Answer answer = co_await call(u"metr_select"_s, args);
    // A missing project field falls back to the project asked for, and a missing metr field to the
    // file asked for.
    co_return MetrSelection{v2Text(answer.fields, u"name"_s).value_or(project),
                            v2Text(answer.fields, u"metr"_s).value_or(name)};
}

QCoro::Task<int> V2Client::metrDelRec(QString project, QString name, int index, std::optional<int> count)
{
    auto self = shared_from_this();
    // The index goes as a number; the optional count goes as a raw count=N token.
    QList<V2Arg> args{project, name, index};
    if (count)
        args.append(V2Arg::raw("count=" + QByteArray::number(*count)));
    const V2Answer answer = co_await call(u"metr_del_rec"_s, args);
    co_return countField(answer.fields, u"records"_s);
}

QCoro::Task<QList<ScanFileRow>> V2Client::scanList(QString project, QString kind)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{project, kind};
    const V2Answer answer = co_await call(u"scan_list"_s, args, Base::List);
    co_return rowsOf(answer, scanFileRow);
}

QCoro::Task<> V2Client::scanDelete(QString project, QString kind, QString name)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{project, kind, name};
    co_await call(u"scan_delete"_s, args);
}

QCoro::Task<V2Answer> V2Client::readChunk(const QString &project, const QString &kind, const QString &name,
                                          qint64 offset, qint64 length)
{
    auto self = shared_from_this();
    // Point files have their own read command, which takes no kind argument.
    const bool points = kind == u"metr"_s;
    const QString command = points ? u"metr_read"_s : u"scan_read"_s;
    QList<V2Arg> args{project};
    if (!points)
        args.append(kind);
    args << name << offset << length;
    // Only BinCrcError is retried, up to kAttempts tries in all. Any other error, and the last CRC
    // failure, propagate.
    for (int attempt = 1;; ++attempt) {
        try {
            co_return co_await call(command, args, Base::Normal, length);
        } catch (const BinCrcError &) {
            if (attempt == kAttempts)
                throw;
        }
    }
}

QCoro::Task<QByteArray> V2Client::readFile(QString project, QString kind, QString name, ReadProgress onProgress)
{
    auto self = shared_from_this();
    // Each read starts at the number of bytes received so far, so a short block simply moves the
    // next offset less.
    const qint64 chunk = m_info.maxchunk;
    QByteArray data;
    for (;;) {
        const V2Answer answer = co_await readChunk(project, kind, name, data.size(), chunk);
        const QByteArray block = answer.bin.value_or(QByteArray());
        data += block;
        if (onProgress)
            onProgress(data.size(), v2Number(answer.fields, u"size"_s, data.size()));
        // An empty block also ends the loop, so a gauge that never sets eof cannot keep it reading
        // forever.
        if (block.isEmpty() || v2Flag(answer.fields, u"eof"_s))
            break;
    }
    co_return data;
}

QCoro::Task<SpeedValue> V2Client::speedRequest(QString command, QList<V2Arg> args)
{
    auto self = shared_from_this();
    const V2Answer answer = co_await call(command, args);
    co_return SpeedValue{intField(answer.fields, u"v"_s), v2Text(answer.fields, u"id"_s)};
}

QCoro::Task<QList<SpeedRow>> V2Client::speedList()
{
    auto self = shared_from_this();
    // List answers of unknown length are charged a fixed byte allowance on top of the List base.
    const V2Answer answer = co_await call(u"speed_list"_s, {}, Base::List, kListAllowanceSpeeds);
    co_return rowsOf(answer, speedRow);
}

QCoro::Task<SpeedValue> V2Client::speedGet()
{
    return speedRequest(u"speed_get"_s, {});
}

QCoro::Task<SpeedValue> V2Client::speedSet(int velocity)
{
    return speedRequest(u"speed_set"_s, {velocity});
}

QCoro::Task<SpeedValue> V2Client::speedSelect(QString id)
{
    return speedRequest(u"speed_select"_s, {id});
}

QCoro::Task<> V2Client::speedCustomSet(QString id, int velocity)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{id, velocity};
    co_await call(u"speed_custom_set"_s, args);
}

QCoro::Task<QList<ProbeTemplateRow>> V2Client::probeTemplates()
{
    auto self = shared_from_this();
    const V2Answer answer = co_await call(u"probe_templates"_s, {}, Base::List, kListAllowanceTemplates);
    co_return rowsOf(answer, probeTemplateRow);
}

QCoro::Task<QList<ProbeRow>> V2Client::probeList()
{
    auto self = shared_from_this();
    const V2Answer answer = co_await call(u"probe_list"_s, {}, Base::List, kListAllowanceProbes);
    co_return rowsOf(answer, probeRow);
}

QCoro::Task<ProbeSelection> V2Client::probeSelect(int index)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{index};
    const V2Answer answer = co_await call(u"probe_select"_s, args);
    // A missing idx field falls back to the index asked for.
    co_return ProbeSelection{intField(answer.fields, u"idx"_s, index), intField(answer.fields, u"type"_s),
                             answer.fields.value(u"sn"_s)};
}

QCoro::Task<int> V2Client::probeAdd(int type, QString serialNumber)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{type, serialNumber};
    const V2Answer answer = co_await call(u"probe_add"_s, args, Base::List);
    // -1 marks an answer without an index.
    co_return intField(answer.fields, u"idx"_s, -1);
}

QCoro::Task<QString> V2Client::probeDelete(int index)
{
    auto self = shared_from_this();
    const QList<V2Arg> args{index};
    const V2Answer answer = co_await call(u"probe_delete"_s, args, Base::List);
    co_return answer.fields.value(u"current"_s);
}

QCoro::Task<V2Fields> V2Client::cfgGet(QStringList keys)
{
    auto self = shared_from_this();
    QList<V2Arg> args;
    for (const QString &key : std::as_const(keys))
        args.append(key);
    const V2Answer answer = co_await call(u"cfg_get"_s, args);
    co_return answer.fields;
}

QCoro::Task<> V2Client::cfgSet(QList<std::pair<QString, QString>> changes)
{
    auto self = shared_from_this();
    // No changes means no request at all.
    if (changes.isEmpty())
        co_return;
    QList<V2Arg> args;
    for (const auto &[key, value] : std::as_const(changes))
        args.append(V2Arg::raw((key + u'=' + value).toUtf8()));
    co_await call(u"cfg_set"_s, args);
}

QCoro::Task<> V2Client::resetSettings()
{
    auto self = shared_from_this();
    co_await call(u"reset_settings"_s);
}

QCoro::Task<> V2Client::memErase()
{
    auto self = shared_from_this();
    co_await call(u"mem_erase"_s, {}, Base::MemErase);
}

QCoro::Task<V2Fields> V2Client::periph()
{
    auto self = shared_from_this();
    const V2Answer answer = co_await call(u"periph"_s);
    co_return answer.fields;
}

// The image without its line breaks goes out in chunks of at most maxchunk
// (or the smaller chunk asked for). A failed final check repeats the whole
// transfer once; the gauge's refusals that the interface explains become
// FirmwareErrors.
QCoro::Task<> V2Client::firmwareUpload(QByteArray image, FirmwareUploadOptions options)
{
    auto self = shared_from_this();
    if (isFwudImage(image))
        throw FirmwareError(u"not_image"_s);
    // Live streaming is stopped before the transfer; liveStop does nothing when it is not running.
    co_await liveStop();
    // Line breaks are removed before any size or CRC is taken, so both describe the stripped
    // image.
    image.removeIf([](char c) { return c == '\r' || c == '\n'; });
    for (int attempt = 1;; ++attempt) {
        try {
            co_await firmwareAttempt(image, options);
            co_return;
        } catch (const DeviceError &error) {
            // Only a failed final check repeats, up to kFirmwareAttempts transfers in all; each
            // repeat starts again from the erase.
            if (attempt < kFirmwareAttempts && isVerifyFailure(error))
                continue;
            if (const std::optional<FirmwareError> mapped = firmwareErrorOf(error))
                throw *mapped;
            throw;
        }
    }
}

// Erase, prog and the data; after fwud_prog, any failure tells the gauge fwud_abort.
QCoro::Task<> V2Client::firmwareAttempt(QByteArray data, FirmwareUploadOptions options)
{
    auto self = shared_from_this();
    report(options, u"erase"_s, 0, data.size());
    // Cancellation is checked only between steps, so a running erase is never interrupted.
    co_await call(u"fwud_erase"_s, {}, Base::Erase);
    throwIfCancelled(options.cancel);
    report(options, u"prepare"_s, 0, data.size());
    const QList<V2Arg> args{V2Arg::raw("size=" + QByteArray::number(data.size()))};
    co_await call(u"fwud_prog"_s, args);
    // C++ forbids co_await inside a catch handler, so the failure is kept and fwud_abort is sent
    // outside it.
    std::exception_ptr failure;
    try {
        co_await sendFirmware(data, options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    try {
        co_await call(u"fwud_abort"_s);
    } catch (...) {
        // The transfer's own failure is what counts.
    }
    // The transfer's original exception is rethrown, even when the abort itself failed.
    std::rethrow_exception(failure);
}

QCoro::Task<> V2Client::sendFirmware(QByteArray data, FirmwareUploadOptions options)
{
    auto self = shared_from_this();
    // The smaller of the asked chunk and maxchunk is used; a chunk of 0 or below means maxchunk.
    // With a maxchunk of 512, an asked 200 gives 200 and an asked 1000 gives 512.
    const qint64 chunk = options.chunk > 0 ? std::min(options.chunk, m_info.maxchunk) : m_info.maxchunk;
    for (qint64 offset = 0; offset < data.size(); offset += chunk) {
        throwIfCancelled(options.cancel);
        co_await sendFirmwareChunk(data.mid(offset, chunk));
        // Progress is capped at the image size: a 1000-byte image in 512-byte chunks reports 512,
        // then 1000.
        report(options, u"upload"_s, std::min<qint64>(offset + chunk, data.size()), data.size());
    }
    report(options, u"finish"_s, data.size(), data.size());
    // fwud_end carries the total size and the CRC of the whole image. The List base gives the
    // gauge's final check more time.
    const QList<V2Arg> args{qint64(data.size()), V2Arg::raw(v2CrcText(Crc32::of(data)))};
    co_await call(u"fwud_end"_s, args, Base::List);
}

QCoro::Task<> V2Client::sendFirmwareChunk(QByteArray chunk)
{
    auto self = shared_from_this();
    // The size and CRC are computed once, and each retry resends the same bytes.
    const QList<V2Arg> args{qint64(chunk.size()), V2Arg::raw(v2CrcText(Crc32::of(chunk)))};
    for (int attempt = 1;; ++attempt) {
        try {
            co_await call(u"fwud_data"_s, args, Base::Normal, chunk.size(), chunk);
            co_return;
        } catch (const DeviceError &error) {
            // Only the gauge's crc refusal of a chunk is retried, up to kAttempts tries.
            if (error.code() != u"crc"_s || attempt == kAttempts)
                throw;
        }
    }
}

QCoro::Task<> V2Client::reboot()
{
    auto self = shared_from_this();
    // A timeout or a dropped link counts as success here, since the restart cuts the answer off;
    // other errors propagate.
    try {
        co_await call(u"reboot"_s);
    } catch (const TimeoutError &) {
        // The gauge restarts before it answers.
    } catch (const DisconnectedError &) {
        // The restart cut the link.
    }
}

QCoro::Task<> V2Client::disconnect(bool restore)
{
    auto self = shared_from_this();
    // The keep-alive stops first, so no msc tick interleaves with the restore steps.
    m_keepAlive.stop();
    // Each restore step sits in its own try, so one failure skips neither the later steps nor the
    // close.
    if (restore && m_link->isOpen()) {
        try {
            co_await liveStop();
        } catch (...) {
        }
        try {
            if (m_mscOff)
                co_await msc(true);
        } catch (...) {
        }
        try {
            const QList<V2Arg> args{1};
            // Switching back to protocol 1 is sent only over USB.
            if (m_transport->kind() == TransportKind::Usb)
                co_await call(u"proto"_s, args);
        } catch (...) {
        }
    }
    // Set before the close, so handleClose reports the close as requested (no reason).
    m_closing = true;
    try {
        co_await m_transport->close();
    } catch (...) {
    }
    m_link->dispose();
}

void V2Client::startKeepAlive()
{
    // Starting is idempotent; msc and init may both call it.
    if (!m_keepAlive.isActive())
        m_keepAlive.startRepeating(kKeepAliveTickMs, [this] { keepAliveTick(); });
}

void V2Client::stopKeepAliveUnlessBle()
{
    if (m_transport->kind() != TransportKind::Ble)
        m_keepAlive.stop();
}

void V2Client::keepAliveTick()
{
    // A tick does nothing while the previous keep-alive is in flight, the link is down, or a
    // request went out within kKeepAliveIdleMs.
    if (m_keepAliveBusy || !isConnected() || m_clock.now() - m_lastRequest < kKeepAliveIdleMs)
        return;
    // Started detached, so the timer callback does not wait for the gauge.
    startDetached(sendKeepAlive());
}

QCoro::Task<> V2Client::sendKeepAlive()
{
    auto self = shared_from_this();
    // The flag stops further ticks from starting a second msc while this one is pending.
    m_keepAliveBusy = true;
    try {
        co_await msc();
    } catch (...) {
        // Only the traffic matters.
    }
    m_keepAliveBusy = false;
}

void V2Client::handleEvent(const QString &name, const V2Fields &fields)
{
    if (name == u"m"_s) {
        LiveEvent event;
        // A live measurement carries the raw reading, the current parameters and an optional
        // sequence number; event names not handled below are ignored.
        event.raw = intField(fields, u"t"_s);
        event.params = liveParams(fields);
        event.seq = v2Number(fields, u"seq"_s);
        m_liveListeners.notify(event);
    } else if (name == u"nc"_s) {
        m_liveListeners.notify(LiveEvent{LiveEvent::Kind::NoContact, 0, std::nullopt, std::nullopt});
    } else if (name == u"cfg"_s) {
        m_liveListeners.notify(LiveEvent{LiveEvent::Kind::Cfg, 0, liveParams(fields), std::nullopt});
    } else if (name == u"sel"_s) {
        m_selectListeners.notify(SelectEvent{fields.value(u"prj"_s), fields.value(u"metr"_s)});
    } else if (name == u"store"_s) {
        // A store event without op or kind defaults to adding a points file.
        m_storeListeners.notify(StoreEvent{v2Text(fields, u"op"_s).value_or(u"add"_s),
                                           v2Text(fields, u"kind"_s).value_or(u"metr"_s), fields.value(u"prj"_s),
                                           fields.value(u"name"_s)});
    } else if (name == u"periph"_s) {
        m_periphListeners.notify(fields);
    }
}

void V2Client::handleClose(const CloseReason &reason)
{
    // Keep-alive and live state are cleared on every close report, even a repeated one.
    m_keepAlive.stop();
    m_live = false;
    // std::exchange lets the disconnect listeners hear only the first close of this client.
    if (std::exchange(m_notified, true))
        return;
    // A requested close reports no reason. An unexpected one without a reason reports the
    // DisconnectedError text, so listeners can always tell the two apart.
    if (m_closing)
        m_disconnectListeners.notify(std::nullopt);
    else
        m_disconnectListeners.notify(reason ? reason : CloseReason(DisconnectedError().message()));
}
