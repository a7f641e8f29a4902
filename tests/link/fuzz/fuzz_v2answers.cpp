// SPDX-License-Identifier: MIT
// Fuzz entry point of the typed protocol v2 answers: the bytes play a gauge that
// answers a V2Client's requests (info, the lists, selections, the charger record
// and a chunked file read) in turn. Lines split them, a line "--" ends one
// request's answer; in an answer "#" at the start of a line stands for the
// request's id and "@data" for a binary block of the rest of the line with its
// right header. Nothing may crash; decoded records keep their invariants (row
// counts agree with the rows sent, counts and sizes are not negative, chunk
// sizes within the protocol's range); a file read asks for each chunk right
// after the bytes it has and its progress only moves forward.
#include "apperror.h"
#include "chargestate.h"
#include "crc32.h"
#include "fuzzsupport.h"
#include "scriptedtransport.h"
#include "v2client.h"
#include "virtualclock.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

namespace {

// The gauge: answers each request with the next part of the input.
class Gauge
{
public:
    Gauge(const QByteArray &input, std::shared_ptr<ScriptedTransport> transport)
        : m_transport(std::move(transport))
    {
        m_answers.append(QList<QByteArray>());
        for (const QByteArray &line : input.split('\n')) {
            if (line == "--")
                m_answers.append(QList<QByteArray>());
            else
                m_answers.last().append(line);
        }
        m_transport->onWrite = [this](const QByteArray &bytes) { answer(bytes); };
    }

    // The id and arguments of the last request.
    int id() const { return m_id; }
    const QList<QByteArray> &request() const { return m_request; }
    // How many rows the last request must have got if it succeeded; nothing when
    // its answer was too tangled to tell.
    std::optional<qsizetype> expectedRows() const { return m_expectedRows; }
    std::function<void(const QList<QByteArray> &request)> onRequest;

private:
    void answer(const QByteArray &bytes)
    {
        m_request = tokenizeV2Line(bytes.left(bytes.indexOf('\n'))).value_or(QList<QByteArray>());
        require(m_request.size() >= 2);
        m_id = m_request.first().toInt();
        if (onRequest)
            onRequest(m_request);
        if (m_next == m_answers.size()) {
            m_expectedRows.reset();
            return;
        }
        QByteArray reply;
        m_expectedRows = 0;
        bool settled = false;
        for (const QByteArray &line : std::as_const(m_answers[m_next++])) {
            QByteArray out = line;
            if (line.startsWith('#')) {
                out = QByteArray::number(m_id) + line.sliced(1);
            } else if (line.startsWith('@')) {
                const QByteArray data = line.sliced(1);
                out = QByteArray::number(m_id) + " BIN " + QByteArray::number(data.size()) + ' '
                      + v2CrcText(Crc32::of(data)) + '\n' + data;
            }
            reply += out + '\n';
            countRow(out, settled);
        }
        m_transport->reply(reply);
    }

    // Rows count while the answer is plain: only this request's lines, no block.
    void countRow(const QByteArray &line, bool &settled)
    {
        const V2Line parsed = parseV2Line(line);
        const bool answerLine = parsed.kind != V2Line::Kind::NotProtocol && parsed.kind != V2Line::Kind::Event;
        if (!m_expectedRows || !answerLine)
            return;
        if (parsed.id != m_id || parsed.kind == V2Line::Kind::Bin || line.size() > V2Link::kMaxLineLength) {
            m_expectedRows.reset();
            return;
        }
        if (settled)
            return;
        if (parsed.kind == V2Line::Kind::Row)
            ++*m_expectedRows;
        else
            settled = true;
    }

    std::shared_ptr<ScriptedTransport> m_transport;
    QList<QList<QByteArray>> m_answers;
    qsizetype m_next = 0;
    int m_id = 0;
    QList<QByteArray> m_request;
    std::optional<qsizetype> m_expectedRows;
};

// The task's value, or nothing when it failed.
template<typename T>
QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> task)
{
    try {
        co_return co_await task;
    } catch (const AppError &) {
        co_return std::nullopt;
    }
}

template<typename Row>
void checkRows(const Gauge &gauge, const std::optional<QList<Row>> &rows)
{
    if (rows && gauge.expectedRows())
        require(rows->size() == *gauge.expectedRows());
}

void checkFileTime(const std::optional<QString> &mtime)
{
    require(!mtime || (!mtime->isEmpty() && !mtime->startsWith(QStringLiteral("1980-01-01T00:00:00"))));
}

void checkInfo(const V2Client &client, bool answered)
{
    const DeviceInfo &info = client.info();
    require(info.maxchunk > 0 && info.maxchunk <= kV2MaxBinLength);
    require(info.fsTotal.value_or(0) >= 0 && info.fsFree.value_or(0) >= 0);
    for (const QString &cap : info.caps)
        require(!cap.isEmpty() && !cap.contains(u','));
    if (!answered)
        return;
    const DeviceIdentity identity = client.identity();
    require(identity.protocol == 2 && identity.mode == u"app" && identity.device == info.device
            && identity.serialId == info.sn && identity.fwVersion == info.fw);
}

void checkCharge(const V2Fields &periph)
{
    const std::optional<ChargeState> charge = ChargeState::from(periph);
    require(charge.has_value() == periph.contains(QStringLiteral("chg")));
    if (!charge)
        return;
    require(charge->state == periph.value(QStringLiteral("chg")));
    require(!charge->limitMa || (*charge->limitMa >= 0 && !charge->noLimit));
    require(!charge->lost || *charge->lost >= 0);
}

// A chunked read: each chunk asked right after the bytes assembled so far.
QCoro::Task<> readFile(V2ClientPtr client, Gauge &gauge)
{
    qint64 assembled = 0;
    gauge.onRequest = [&assembled, &client](const QList<QByteArray> &request) {
        if (request.at(1) == "metr_read")
            require(request.size() == 6 && request[4].toLongLong() == assembled
                    && request[5].toLongLong() == client->info().maxchunk);
    };
    const V2Client::ReadProgress progress = [&assembled](qint64 offset, qint64) {
        require(offset >= assembled);
        assembled = offset;
    };
    const std::optional<QByteArray> data =
        co_await attempt(client->readFile(QStringLiteral("P"), QStringLiteral("metr"), QStringLiteral("F"), progress));
    require(!data || data->size() == assembled);
    gauge.onRequest = nullptr;
}

QCoro::Task<> play(V2ClientPtr client, Gauge &gauge)
{
    const auto info = co_await attempt(client->refreshInfo());
    checkInfo(*client, info.has_value());

    const auto projects = co_await attempt(client->prjList());
    checkRows(gauge, projects);
    for (const ProjectRow &row : projects.value_or(QList<ProjectRow>()))
        require(row.metr >= 0 && row.a >= 0 && row.b >= 0);

    const auto metrFiles = co_await attempt(client->metrList(QStringLiteral("P")));
    checkRows(gauge, metrFiles);
    for (const MetrFileRow &row : metrFiles.value_or(QList<MetrFileRow>())) {
        require(row.size >= 0 && row.records >= 0);
        checkFileTime(row.mtime);
    }

    const auto scans = co_await attempt(client->scanList(QStringLiteral("P"), QStringLiteral("a")));
    checkRows(gauge, scans);
    for (const ScanFileRow &row : scans.value_or(QList<ScanFileRow>())) {
        require(row.size >= 0);
        checkFileTime(row.mtime);
    }

    const auto speeds = co_await attempt(client->speedList());
    checkRows(gauge, speeds);
    for (const SpeedRow &row : speeds.value_or(QList<SpeedRow>()))
        require(!row.cat.isEmpty());
    const auto templates = co_await attempt(client->probeTemplates());
    checkRows(gauge, templates);
    const auto probes = co_await attempt(client->probeList());
    checkRows(gauge, probes);

    const auto speed = co_await attempt(client->speedGet());
    require(!speed || !speed->id || !speed->id->isEmpty());
    const auto project = co_await attempt(client->prjSelect(QStringLiteral("P")));
    require(!project || !project->name.isEmpty());
    const auto metr = co_await attempt(client->metrSelect(QStringLiteral("P"), QStringLiteral("F")));
    require(!metr || (!metr->project.isEmpty() && !metr->metr.isEmpty()));

    if (const auto periph = co_await attempt(client->periph()))
        checkCharge(*periph);
    co_await readFile(client, gauge);
}

void checkLive(const LiveEvent &event)
{
    require(event.kind == LiveEvent::Kind::NoContact ? !event.params && event.raw == 0 : event.params.has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>();
    clock.run(transport->open());
    Gauge gauge(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), transport);
    auto client = std::make_shared<V2Client>(transport, clock);
    const Remover removeLive = client->onLive(checkLive);
    const Remover removeStore = client->onStore([](const StoreEvent &event) {
        require(!event.op.isEmpty() && !event.kind.isEmpty());
    });
    clock.run(play(client, gauge));
    removeLive();
    removeStore();
    clock.run(client->disconnect(false));
    return 0;
}
