#include "clisession.h"

#include "completion.h"
#include "demogauge.h"
#include "hostserialtransport.h"
#include "linkerrors.h"
#include "protocoldetection.h"
#include "serialcandidates.h"
#include "v2client.h"

CliSession::CliSession(HostCommands &commands, Clock &clock, CliArguments arguments)
    : m_commands(commands)
    , m_clock(clock)
    , m_arguments(std::move(arguments))
    , m_output(m_arguments.json)
{
    if (m_arguments.demo)
        m_demo = std::make_unique<DemoGauge>(m_clock);
}

CliSession::~CliSession() = default;

QCoro::Task<> CliSession::run()
{
    if (m_arguments.command == QLatin1String("ports"))
        co_await ports();
    else if (m_arguments.command == QLatin1String("info"))
        co_await info();
    else
        co_await live();
}

bool CliSession::interrupt()
{
    if (!m_interrupt)
        return false;
    m_interrupt();
    return true;
}

TransportPtr CliSession::gaugeTransport() const
{
    if (m_demo)
        return m_demo->transport();
    PortRecord record;
    record.path = m_arguments.port;
    return std::make_shared<HostSerialTransport>(m_commands, record);
}

QCoro::Task<> CliSession::ports()
{
    m_output.ports(co_await listSerialCandidates(m_commands));
}

QCoro::Task<> CliSession::info()
{
    const DeviceClientPtr client = co_await detectProtocol(gaugeTransport(), m_clock);
    std::optional<DeviceInfo> info;
    if (const auto v2 = std::dynamic_pointer_cast<V2Client>(client))
        info = v2->info();
    m_output.device(client->identity(), info);
    co_await client->disconnect(true);
}

QCoro::Task<> CliSession::live()
{
    const DeviceClientPtr client = co_await detectProtocol(gaugeTransport(), m_clock);
    Completion<> finished;
    int shown = 0;
    const Remover removeLive = client->onLive([&, finished](const LiveEvent &event) mutable {
        // Events that arrive before the loop below resumes are past the count.
        if (finished.isSettled())
            return;
        m_output.live(event);
        if (m_arguments.count && ++shown >= *m_arguments.count)
            finished.complete();
    });
    const Remover removeDisconnect = client->onDisconnect([finished](const CloseReason &reason) mutable {
        finished.fail(std::make_exception_ptr(DisconnectedError(reason)));
    });
    m_interrupt = [finished]() mutable { finished.complete(); };

    std::exception_ptr failure;
    try {
        co_await client->liveStart();
        co_await finished;
    } catch (...) {
        failure = std::current_exception();
    }
    m_interrupt = nullptr;
    removeLive();
    removeDisconnect();
    if (!failure) {
        co_await client->disconnect(true);
        co_return;
    }
    // A gauge that refused live mode is still put back; a lost link has nothing left to restore.
    try {
        co_await client->disconnect(true);
    } catch (...) {
    }
    std::rethrow_exception(failure);
}
