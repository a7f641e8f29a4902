// SPDX-License-Identifier: MIT
#include "hostcommands.h"

#include "hosterror.h"

#include <QCoroFuture>
#include <QtConcurrent>
#include <exception>

namespace {

// Dialog commands hold a worker while their dialog is open; keep room for the rest.
constexpr int kWorkerThreads = 8;

struct Outcome
{
    QVariant value;
    std::exception_ptr error;
};

} // namespace

HostCommands::HostCommands()
{
    m_pool.setMaxThreadCount(kWorkerThreads);
}

HostCommands::~HostCommands()
{
    m_pool.waitForDone();
}

void HostCommands::add(const QString &name, Runs runs, QList<CommandParam> params, CommandBody body)
{
    Q_ASSERT(!m_table.contains(name));
    m_table.insert(name, Command{runs, std::move(params), std::move(body)});
}

QCoro::Task<QVariant> HostCommands::invoke(QString name, QVariantMap args) const
{
    const auto it = m_table.constFind(name);
    if (it == m_table.constEnd())
        throw HostError(QStringLiteral("command `%1` not found").arg(name));
    const CommandArgs decoded = CommandArgs::decode(name, it->params, args);
    if (it->runs == Runs::AtOnce)
        co_return it->body(decoded);

    // Named, not a temporary inside the co_await: g++ 12 may destroy such temporaries twice.
    QFuture<Outcome> future = QtConcurrent::run(&m_pool, [body = it->body, decoded] {
        try {
            return Outcome{body(decoded), nullptr};
        } catch (...) {
            return Outcome{{}, std::current_exception()};
        }
    });
    const Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.value;
}
