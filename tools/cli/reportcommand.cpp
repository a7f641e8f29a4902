// SPDX-License-Identifier: MIT
#include "reportcommand.h"

#include "apperror.h"
#include "clifiles.h"
#include "localization.h"
#include "storagesource.h"
#include "v2client.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QtConcurrent>

namespace {

// What happened on the worker: the outcome, or the failure to rethrow.
struct Written
{
    // The outcome means something only when failure is null. A caught exception leaves it at
    // Written, so the caller checks failure first.
    report::ReportOutcome outcome = report::ReportOutcome::Written;
    std::exception_ptr failure;
};

// The gauge's settings of its tolerance band: whether it is on, and its limits.
const QStringList kToleranceKeys{QStringLiteral("tol"), QStringLiteral("tolmin"), QStringLiteral("tolmax")};

// The gauge's model, serial number, firmware and, when it is switched on, its tolerance band.
QCoro::Task<report::GaugeDetails> gaugeDetails(DeviceClientPtr client)
{
    report::GaugeDetails gauge;
    const DeviceIdentity &identity = client->identity();
    gauge.model = identity.device;
    gauge.serial = identity.serialId;
    gauge.firmware = identity.fwVersion;
    // Only V2 clients are asked for settings; other clients give just their identity.
    if (const auto v2 = std::dynamic_pointer_cast<V2Client>(client)) {
        const V2Fields settings = co_await v2->cfgGet(kToleranceKeys);
        bool minOk = false;
        bool maxOk = false;
        const int min = settings.value(kToleranceKeys[1]).toInt(&minOk);
        const int max = settings.value(kToleranceKeys[2]).toInt(&maxOk);
        // The band is kept only when tol is "1" and both limits parse. For example, tol "1",
        // tolmin "150" and tolmax "300" give 150 to 300, while tol "0" or tolmin "abc" leaves the
        // band unset.
        if (settings.value(kToleranceKeys[0]) == QLatin1String("1") && minOk && maxOk) {
            gauge.toleranceMin = min;
            gauge.toleranceMax = max;
        }
    }
    co_return gauge;
}

} // namespace

ReportCommand::ReportCommand(const CliArguments &arguments, CliOutput &output)
    : m_arguments(arguments)
    , m_output(output)
{
}

QList<report::ReportSource> ReportCommand::namedFiles() const
{
    QList<report::ReportSource> sources;
    for (qsizetype i = 0; i < m_arguments.operands.size(); ++i) {
        const QString &path = m_arguments.operands[i];
        report::ReportSource source;
        // files[i] is read as the contents of operands[i], and the path operand supplies the
        // names.
        source.bytes = readWholeFile(m_arguments.files[i], path);
        source.name = QFileInfo(path).fileName();
        // For the path "/data/site/a.csv", the name is "a.csv" and the project is "site".
        source.project = QFileInfo(path).absoluteDir().dirName();
        source.section = m_arguments.kind.isEmpty() ? guessKind(path, source.bytes) : m_arguments.kind;
        sources.append(source);
    }
    return sources;
}

QCoro::Task<QList<report::ReportSource>> ReportCommand::sectionFiles(StorageSource &source, DeviceClientPtr client) const
{
    const QString project = projectOperand(m_arguments.project);
    // The gauge is asked once, and the same details are copied into each source.
    const report::GaugeDetails gauge = client ? co_await gaugeDetails(client) : report::GaugeDetails{};
    QList<report::ReportSource> sources;
    for (const FileEntry &file : co_await source.listFiles(project, m_arguments.section)) {
        const QByteArray bytes = co_await source.readFile(project, m_arguments.section, file.name);
        sources.append({file.name, project, m_arguments.section, bytes, gauge, {}});
    }
    // An empty section raises an error instead of producing an empty report.
    if (sources.isEmpty())
        throw AppError(translate(QStringLiteral("cli.err.reportEmpty"), {{QStringLiteral("project"), m_arguments.project},
                                                                        {QStringLiteral("section"), m_arguments.section}}));
    co_return sources;
}

QCoro::Task<> ReportCommand::write(QList<report::ReportSource> sources)
{
    const report::ReportInput input{m_arguments.report, std::move(sources)};
    const QString path = m_arguments.out;
    // progress is called on the worker thread. invokeMethod, given the application instance as its
    // context, queues the printing to the main thread.
    const auto progress = [](int done, int total) {
        // Printed on the main thread, between the worker's pages.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done, total] {
            CliOutput::progress(translate(QStringLiteral("cli.reporting"), {{QStringLiteral("done"), done}, {QStringLiteral("total"), total}}),
                                done == total);
        });
    };
    // Named, not a temporary inside the co_await: g++ 12 may destroy such temporaries twice.
    QFuture<Written> future = QtConcurrent::run([&input, &path, cancel = m_cancel, progress] {
        try {
            return Written{report::writeReport(path, input, cancel, progress), nullptr};
        } catch (...) {
            // The exception is caught on the worker and carried back as an exception_ptr, so it is
            // rethrown here on the main thread.
            return Written{report::ReportOutcome::Written, std::current_exception()};
        }
    });
    const Written written = co_await future;
    // The progress line's last posts arrive before the result is printed.
    QCoreApplication::sendPostedEvents();
    if (written.failure) {
        CliOutput::progress(QString(), false);
        std::rethrow_exception(written.failure);
    }
    // A cancelled report prints no result.
    if (written.outcome == report::ReportOutcome::Cancelled)
        co_return;
    // The size is read from disk only after the writer has returned.
    const qint64 size = QFileInfo(path).size();
    m_output.result({{"file", path}, {"size", size}},
                    translate(QStringLiteral("cli.saved"), {{QStringLiteral("file"), path}, {QStringLiteral("size"), size}}));
}

Interruption ReportCommand::cancel()
{
    m_cancel.cancel();
    return Interruption::Stops;
}
