// SPDX-License-Identifier: MIT
#include "firmwarecommands.h"

#include "apperror.h"
#include "fwservererror.h"
#include "fwudimage.h"
#include "linkerrors.h"
#include "localization.h"
#include "protocoldetection.h"
#include "usageerror.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSocketNotifier>
#include <unistd.h>

namespace {

// The largest .fwud file taken, as on the firmware page.
constexpr qint64 kMaxImageBytes = 1048576;

bool is(const QString &text, const char *word)
{
    return text == QLatin1String(word);
}

// Takes the first listed version that compareVersions calls equal; if none matches, the error
// names both the version and the model.
FirmwareVersion listedVersion(const FirmwareManifest &manifest, const QString &model, const QString &version)
{
    for (const FirmwareVersion &listed : manifest.versions) {
        if (compareVersions(listed.version, version) == 0)
            return listed;
    }
    throw AppError(translate(QStringLiteral("cli.err.noVersion"), {{QStringLiteral("version"), version}, {QStringLiteral("model"), model}}));
}

// The result card's title and text.
QString resultText(const FirmwareResult &result)
{
    // The result's kind chooses the text. Any kind not listed is shown as an error, using the
    // dictionary's reason when one is given and the raw message otherwise.
    const auto text = [](const char *key, const QVariantMap &vars = {}) { return translate(QString::fromLatin1(key), vars); };
    if (is(result.kind, "updated")) {
        const QString title = text("fw.res.updated", {{QStringLiteral("to"), result.to}});
        return result.from ? title + QLatin1Char('\n') + text("fw.res.from", {{QStringLiteral("from"), *result.from}}) : title;
    }
    if (is(result.kind, "same"))
        return text("fw.res.same", {{QStringLiteral("version"), result.version}}) + QLatin1Char('\n') + text("fw.res.sameText");
    if (is(result.kind, "bootloader"))
        return text("fw.res.bootloader") + QLatin1Char('\n') + text("fw.res.bootloaderText");
    if (is(result.kind, "lost")) {
        const QString why = result.otherSerial.isEmpty() ? text("fw.res.lostText")
                                                         : text("fw.res.lostOther", {{QStringLiteral("sn"), result.otherSerial}});
        return text("fw.res.lost") + QLatin1Char('\n') + why;
    }
    if (is(result.kind, "interrupted"))
        return text("fw.res.interrupted") + QLatin1Char('\n') + text("fw.res.interruptedText");
    const QString reason = result.reason.isEmpty() ? result.message : translate(QStringLiteral("fw.fail.") + result.reason);
    return text("fw.res.error") + QLatin1Char('\n') + reason;
}

} // namespace

// The manager's own reconnect always answers a null transport, and the server's address comes from
// --firmware-server.
FirmwareCommands::FirmwareCommands(Clock &clock, const CliArguments &arguments, const CliOutput &output)
    : m_arguments(arguments)
    , m_output(output)
    , m_manager(
          clock, [&clock](TransportPtr transport, Silence silence) { return detectProtocol(std::move(transport), clock, silence); },
          // Only the update looks for the gauge again, with the reconnection run() is given.
          [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); })
    , m_server(FirmwareServer::configuredAddress(nullptr, arguments.firmwareServer), nullptr, m_network,
               &QDateTime::currentMSecsSinceEpoch)
{
    FirmwareUpdate *update = &m_manager.firmwareUpdate();
    // The update object is the connection's context, so the progress line is redrawn on every
    // firmware change for as long as that object lives.
    QObject::connect(update, &FirmwareUpdate::firmwareChanged, update, [this] { showProgress(); });
}

QByteArray FirmwareCommands::checkedImage(QByteArray bytes, const QString &path)
{
    // The checks run in order: empty, then bad characters, then size, so a valid image of 1048577
    // bytes is reported as too big. The message starts with the path.
    const std::optional<FwudProblem> problem = isFwudImage(bytes);
    const char *key = problem == FwudProblem::Empty     ? "fw.err.empty"
                      : problem == FwudProblem::BadChar ? "fw.err.notFwud"
                      : bytes.size() > kMaxImageBytes   ? "fw.err.tooBig"
                                                        : nullptr;
    if (key)
        throw AppError(QStringLiteral("%1: %2").arg(path, translate(QString::fromLatin1(key))));
    return bytes;
}

QCoro::Task<QByteArray> FirmwareCommands::download()
{
    const QString model = this->model();
    co_return co_await downloadVersion(listedVersion(co_await manifest(model), model, m_arguments.operands.first()), model);
}

QCoro::Task<bool> FirmwareCommands::run(TransportPtr transport, DeviceCandidate::Reconnect reconnect, std::optional<QByteArray> image)
{
    // Without a terminal on standard input, the confirmation prompt could not be answered, so
    // flashing then requires --yes.
    if (is(m_arguments.subcommand, "flash") && !m_arguments.yes && !::isatty(STDIN_FILENO))
        throw UsageError(translate(QStringLiteral("cli.err.needsYes")));
    if (!transport) {
        co_await check();
        co_return true;
    }
    // A failed connect reports the manager's error message, or an empty text when it recorded
    // none.
    co_await m_manager.connect(std::move(transport), std::move(reconnect));
    if (!m_manager.isConnected())
        throw AppError(m_manager.error() ? m_manager.error()->message() : QString());
    // The command's failure is held until the manager has been disconnected, since co_await may
    // not appear in a catch handler.
    std::exception_ptr failure;
    bool succeeded = false;
    try {
        succeeded = co_await command(std::move(image));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await m_manager.disconnect();
    if (failure)
        std::rethrow_exception(failure);
    co_return succeeded;
}

QCoro::Task<bool> FirmwareCommands::command(std::optional<QByteArray> image)
{
    if (!is(m_arguments.subcommand, "check"))
        co_return co_await flash(std::move(image));
    co_await check();
    co_return true;
}

// During an update, the token is cancelled, and the answer depends on the restart: once
// restarting, the clock expires (CutShort); before it, the update is left to stop by itself.
// Otherwise, a download is cancelled and a pending prompt is answered no.
Interruption FirmwareCommands::cancel()
{
    if (m_update) {
        m_update->cancel();
        return m_manager.firmwareUpdate().restarting() ? Interruption::CutShort : Interruption::Stops;
    }
    m_server.cancelDownload();
    if (m_answer)
        m_answer->complete(false);
    return Interruption::CutShort;
}

QString FirmwareCommands::cutOffNote() const
{
    // The note is given only while an image is being sent, before the gauge restarts.
    const bool transferring = m_update && !m_manager.firmwareUpdate().restarting();
    return transferring ? translate(QStringLiteral("cli.fw.cutOff")) : QString();
}

QString FirmwareCommands::model() const
{
    // --model wins; otherwise the model comes from the connected gauge's identity, if there is
    // one.
    if (!m_arguments.model.isEmpty())
        return m_arguments.model;
    const std::optional<DeviceIdentity> &gauge = m_manager.identity();
    return firmwareModel(gauge ? std::optional(gauge->device) : std::nullopt);
}

QCoro::Task<FirmwareManifest> FirmwareCommands::manifest(QString model)
{
    co_await m_server.check(model, true);
    // A model the server holds no entry for gets a default Entry, which has no manifest, so it
    // fails with the error kind and detail of that Entry.
    const FirmwareServer::Entry entry = m_server.current(model).value_or(FirmwareServer::Entry());
    if (!entry.manifest)
        throw AppError(fwServerErrorText(entry.errorKind, entry.errorDetail, model));
    co_return *entry.manifest;
}

QCoro::Task<QByteArray> FirmwareCommands::downloadVersion(FirmwareVersion version, QString model)
{
    // The percentage is received * 100 / size, so 300 of 1200 bytes shows 25.
    const auto shown = [&version](qint64 received, qint64 size) {
        CliOutput::progress(translate(QStringLiteral("cli.fw.downloading"),
                                      {{QStringLiteral("version"), version.version}, {QStringLiteral("percent"), received * 100 / size}}),
                            false);
    };
    std::optional<QByteArray> image;
    try {
        image = co_await m_server.downloadImage(version, shown);
    } catch (const FwServerError &error) {
        CliOutput::progress(QString(), false);
        throw AppError(fwServerErrorText(error.kind(), error.detail(), model));
    }
    CliOutput::progress(QString(), false);
    // An empty answer without a server error means the download was cancelled.
    if (!image)
        throw CancelledError();
    co_return *image;
}

QCoro::Task<> FirmwareCommands::check()
{
    m_output.firmwareVersions(co_await manifest(model()), m_manager.identity());
}

QCoro::Task<bool> FirmwareCommands::flash(std::optional<QByteArray> image)
{
    QString what;
    QString warning;
    if (image) {
        what = translate(QStringLiteral("fw.confirmText"), {{QStringLiteral("name"), QFileInfo(m_arguments.operands.first()).fileName()}});
    } else {
        const QString model = this->model();
        const FirmwareVersion version = listedVersion(co_await manifest(model), model, m_arguments.release);
        image = co_await downloadVersion(version, model);
        what = translate(QStringLiteral("fw.confirmServer"), {{QStringLiteral("name"), QStringLiteral("%1 %2").arg(model, version.version).trimmed()}});
        warning = CliOutput::compatWarnings(version, m_manager.identity());
    }
    if (!co_await confirm(what, warning))
        throw AppError(translate(QStringLiteral("cli.fw.declined")));

    CliOutput::progress(translate(QStringLiteral("fw.dontUnplug")), true);
    // The token exists only for the length of the transfer, which is how cancel() tells an update
    // from a download or a prompt.
    m_update = CancelToken();
    FirmwareResult result = co_await m_manager.firmwareUpdate().update(*std::move(image), *m_update);
    // Cancelled before the restart: the gauge discarded what it received.
    if (m_update->isCancelled() && is(result.kind, "error"))
        result.message = translate(QStringLiteral("cli.fw.cancelled"));
    m_update.reset();
    CliOutput::progress(QString(), false);
    m_output.result(CliOutput::variantJson(QVariant::fromValue(result)).toObject(), resultText(result));
    // Only "updated" and "same" count as success; a bootloader, lost, interrupted or error outcome
    // makes the run unsuccessful.
    co_return is(result.kind, "updated") || is(result.kind, "same");
}

QCoro::Task<bool> FirmwareCommands::confirm(QString what, QString warning)
{
    // --yes skips the prompt entirely.
    if (m_arguments.yes)
        co_return true;
    QString text = translate(QStringLiteral("fw.confirmTitle")) + QLatin1Char('\n') + what;
    if (!warning.isEmpty())
        text += QStringLiteral("\n\n") + warning;
    CliOutput::prompt(text + QStringLiteral("\n\n") + translate(QStringLiteral("cli.fw.question")));
    co_return co_await answer();
}

// A line typed on the terminal, read without stopping the event loop: y to go on.
QCoro::Task<bool> FirmwareCommands::answer()
{
    // Only the first byte of one read decides: "yes\n" gives true, while an empty line or end of
    // input (n of 0) gives false. m_answer lets cancel() answer false while the prompt waits.
    QSocketNotifier typed(STDIN_FILENO, QSocketNotifier::Read);
    const Completion<bool> answered;
    m_answer = answered;
    QObject::connect(&typed, &QSocketNotifier::activated, &typed, [answered] {
        char line[256];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line);
        answered.complete(n > 0 && (line[0] == 'y' || line[0] == 'Y'));
    });
    const bool yes = co_await answered;
    m_answer.reset();
    co_return yes;
}

void FirmwareCommands::showProgress() const
{
    const std::optional<FirmwareProgress> &firmware = m_manager.firmwareUpdate().firmware();
    if (!firmware || firmware->isDone())
        return;
    const QString title = translate(QStringLiteral("fw.phase.") + firmware->phase);
    // Only the upload and finish phases show a percentage; with a total of 0, the percentage is 0
    // rather than a division.
    const bool counted = is(firmware->phase, "upload") || is(firmware->phase, "finish");
    const qint64 percent = firmware->total > 0 ? firmware->sent * 100 / firmware->total : 0;
    CliOutput::progress(counted ? translate(QStringLiteral("cli.fw.percent"), {{QStringLiteral("title"), title}, {QStringLiteral("percent"), percent}}) : title,
                        false);
}
