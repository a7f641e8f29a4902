// SPDX-License-Identifier: MIT
#include "paramscommands.h"

#include "apperror.h"
#include "gaugeclock.h"
#include "localization.h"
#include "protocoldetection.h"
#include "usageerror.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Local date and time to the second, with no zone, for both the time sent to the gauge and the
// PC's time.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

bool is(const QString &text, const char *word)
{
    return text == QLatin1String(word);
}

} // namespace

// The clock given here is shared by m_clock and the manager; the store is built on m_manager,
// which works because m_manager is declared before m_store.
ParamsCommands::ParamsCommands(Clock &clock, const CliArguments &arguments, const CliOutput &output)
    : m_clock(clock)
    , m_arguments(arguments)
    , m_output(output)
    , m_manager(
          clock, [&clock](TransportPtr transport, Silence silence) { return detectProtocol(std::move(transport), clock, silence); },
          // A serial port is not searched for again: the command ends with its link.
          [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); })
    , m_store(m_manager)
{
}

QCoro::Task<> ParamsCommands::run(TransportPtr transport)
{
    // A failed connect does not throw: the manager's state is checked next, and its error message,
    // when it has one, becomes the failure.
    co_await m_manager.connect(std::move(transport));
    if (!m_manager.isConnected())
        throw AppError(m_manager.error() ? m_manager.error()->message() : QString());
    // A failure of the command is held rather than thrown, so the disconnect and the store's
    // rereads run first; it is rethrown after them.
    std::exception_ptr failure;
    try {
        // A gauge in its bootloader fails before any command runs, yet still goes through the
        // disconnect below.
        if (m_manager.identity()->isBootloader())
            throw AppError(translate(QStringLiteral("page.bootloader")));
        co_await command();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await m_manager.disconnect();
    // Awaited after the disconnect, so run does not end while the store still has rereads under
    // way.
    co_await m_store.rereadsFinished();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ParamsCommands::command()
{
    // Any command not named above falls through to erase, so the arguments must name only these
    // six.
    const QString &command = m_arguments.command;
    if (is(command, "speed"))
        co_await speed();
    else if (is(command, "probe"))
        co_await probe();
    else if (is(command, "settings"))
        co_await settings();
    else if (is(command, "clock"))
        co_await clock();
    else if (is(command, "reset-settings"))
        co_await resetSettings();
    else
        co_await erase();
}

QCoro::Task<> ParamsCommands::load()
{
    co_await m_store.ensure();
    // The store's error is checked before the link, so a refusal from the gauge is reported as
    // such rather than as a lost link.
    if (m_store.errorText())
        throw AppError(*m_store.errorText());
    if (!m_manager.isConnected())
        throw AppError(lostLinkText(QStringLiteral("cli.lost.nothingChanged")));
}

void ParamsCommands::require(bool done, const QString &sentKey) const
{
    // With a store error or a live link, the store's error is thrown, empty if it has none; only
    // with no store error and the link down does the lost-link text with sentKey explain that the
    // change had been sent.
    if (done)
        return;
    // A store whose link went has no error of its own: the link's says what happened.
    if (m_store.errorText() || m_manager.isConnected())
        throw AppError(m_store.errorText().value_or(QString()));
    throw AppError(lostLinkText(sentKey));
}

QString ParamsCommands::lostLinkText(const QString &outcomeKey) const
{
    // With no manager error the reason is empty, and the dictionary text is still filled in before
    // the outcome sentence.
    const QString reason = m_manager.error() ? m_manager.error()->message() : QString();
    return translate(QStringLiteral("cli.lost.link"), {{QStringLiteral("reason"), reason}}) + QLatin1Char(' ') + translate(outcomeKey);
}

void ParamsCommands::requireV2(const QString &cap) const
{
    // Without a cap only protocol v2 is needed; with one, such as "speed", the gauge must also
    // list it.
    if (!m_manager.v2() || (!cap.isEmpty() && !m_manager.v2()->has(cap)))
        throw AppError(translate(QStringLiteral("cli.err.needsV2"), {{QStringLiteral("command"), m_arguments.command}}));
}

QCoro::Task<> ParamsCommands::speed()
{
    // The capability is checked before load, so a gauge without it fails without reading the
    // store.
    requireV2(QStringLiteral("speed"));
    co_await load();
    const QString &sub = m_arguments.subcommand;
    // list prints and returns; set and select print the current speed after the change, and any
    // other subcommand just prints it.
    if (is(sub, "list")) {
        m_output.speeds(m_store.speeds());
        co_return;
    }
    if (is(sub, "set")) {
        require(co_await m_store.setSpeed(m_arguments.operands[0].toInt()), QStringLiteral("cli.lost.speedSent"));
    } else if (is(sub, "select")) {
        const QString id = m_arguments.operands[0];
        const QList<SpeedRow> &rows = m_store.speedRows();
        // An id not among the store's rows is refused here, before anything is sent to the gauge.
        if (std::none_of(rows.begin(), rows.end(), [&id](const SpeedRow &row) { return row.id == id; }))
            throw AppError(translate(QStringLiteral("cli.err.noSpeed"), {{QStringLiteral("id"), id}}));
        require(co_await m_store.selectSpeed(id), QStringLiteral("cli.lost.speedSent"));
    }
    m_output.record(currentSpeed());
}

QJsonObject ParamsCommands::currentSpeed() const
{
    // Starts from the store's speed map and adds name and cat from the row whose id matches the
    // selected value; with no selected value or no match those keys stay absent.
    QVariantMap current = m_store.speed().toMap();
    for (const SpeedRow &row : m_store.speedRows()) {
        if (m_store.speedValue() && m_store.speedValue()->id == row.id) {
            current.insert(QStringLiteral("name"), row.name);
            current.insert(QStringLiteral("cat"), row.cat);
        }
    }
    return CliOutput::speedJson(current);
}

void ParamsCommands::requireProbe(int index) const
{
    // Only the upper bound is checked: with three rows, index 2 passes and 3 fails.
    if (index >= m_store.probeRows().size())
        throw AppError(translate(QStringLiteral("cli.err.noProbe"), {{QStringLiteral("idx"), index}}));
}

QCoro::Task<> ParamsCommands::probe()
{
    requireV2(QStringLiteral("probe"));
    co_await load();
    const QString &sub = m_arguments.subcommand;
    const QStringList &operands = m_arguments.operands;
    if (is(sub, "select")) {
        requireProbe(operands[0].toInt());
        require(co_await m_store.selectProbe(operands[0].toInt()), QStringLiteral("cli.lost.changeSent"));
    } else if (is(sub, "delete")) {
        requireProbe(operands[0].toInt());
        require(co_await m_store.deleteProbe(operands[0].toInt()), QStringLiteral("cli.lost.changeSent"));
    } else if (is(sub, "add")) {
        const int type = operands[0].toInt();
        const QVariantList templates = m_store.templates();
        // A type is known when any template map's type entry converts to the same int.
        if (std::none_of(templates.begin(), templates.end(), [type](const QVariant &row) { return row.toMap().value(QStringLiteral("type")).toInt() == type; }))
            throw AppError(translate(QStringLiteral("cli.err.noTemplate"), {{QStringLiteral("type"), type}}));
        require(co_await m_store.addProbe(type, operands[1]), QStringLiteral("cli.lost.changeSent"));
    }
    // Printed after select, delete and add as well as with no subcommand, so the listing shows the
    // probes as they are after the change.
    m_output.probes(m_store.probes(), m_store.templates());
}

QCoro::Task<> ParamsCommands::settings()
{
    requireV2(QStringLiteral("cfg"));
    co_await load();
    if (is(m_arguments.subcommand, "set")) {
        // The requested settings are checked against the gauge's current cfg first, and a problem
        // there is wrong usage rather than a gauge failure.
        if (const std::optional<QString> problem = CliArguments::settingsProblem(m_arguments.settings, m_store.cfg()))
            throw UsageError(*problem);
        if (!co_await m_store.setCfgs(m_arguments.settings)) {
            // A lost link is told apart from a refusal; when the gauge refused, cfgError gives the
            // key and the reason text.
            if (!m_manager.isConnected())
                throw AppError(lostLinkText(QStringLiteral("cli.lost.changeSent")));
            const QVariantMap refused = m_store.cfgError().toMap();
            throw AppError(translate(QStringLiteral("cli.err.setting"), {{QStringLiteral("key"), refused.value(QStringLiteral("key"))},
                                                                         {QStringLiteral("reason"), refused.value(QStringLiteral("text"))}}));
        }
    }
    m_output.settings(m_store.cfg());
}

QCoro::Task<> ParamsCommands::clock()
{
    QJsonObject object;
    // set skips the v2 check and records the time setGaugeClockToPc returns; reading the clock
    // alone requires v2.
    if (is(m_arguments.subcommand, "set")) {
        const QDateTime sent = co_await setGaugeClockToPc(m_manager, m_clock, &QDateTime::currentDateTime);
        object.insert("sent", sent.toString(kTimeFormat));
    } else {
        requireV2();
    }
    // The gauge's time is printed only when readTime gives one; pcTime is taken after that read.
    if (const std::optional<QString> time = co_await m_manager.readTime())
        object.insert("time", *time);
    object.insert("pcTime", QDateTime::currentDateTime().toString(kTimeFormat));
    m_output.record(object);
}

void ParamsCommands::requireSerial() const
{
    // The info's sn wins when present and non-empty; otherwise the identity's serialId is used,
    // and with neither the command cannot be confirmed.
    const QString serial = m_manager.info() && !m_manager.info()->sn.isEmpty() ? m_manager.info()->sn : m_manager.identity()->serialId;
    if (serial.isEmpty())
        throw AppError(translate(QStringLiteral("cli.err.noSerial")));
    // Only surrounding whitespace is ignored: " AB12 " matches AB12, while ab12 does not.
    if (m_arguments.confirmSn.trimmed() != serial)
        throw UsageError(translate(QStringLiteral("danger.snMismatch")));
}

QCoro::Task<> ParamsCommands::resetSettings()
{
    requireV2();
    // Protocol and serial are both checked before anything reaches the gauge, and the store is not
    // loaded first.
    requireSerial();
    require(co_await m_store.resetSettings(), QStringLiteral("cli.lost.resetSent"));
    m_output.result({{"reset", true}}, translate(QStringLiteral("danger.resetDone")));
}

QCoro::Task<> ParamsCommands::erase()
{
    requireV2();
    requireSerial();
    // The progress line goes out before the erase, which is awaited as a single step.
    CliOutput::progress(translate(QStringLiteral("danger.erasing")), true);
    require(co_await m_store.memErase(), QStringLiteral("cli.lost.eraseSent"));
    m_output.result({{"erased", true}}, translate(QStringLiteral("danger.eraseDone")));
}
