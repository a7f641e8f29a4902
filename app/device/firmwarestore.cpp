// SPDX-License-Identifier: MIT
#include "firmwarestore.h"

#include "connectionmanager.h"
#include "detachedtask.h"
#include "firmwareserver.h"
#include "firmwareupdate.h"
#include "format.h"
#include "fwservererror.h"
#include "fwudimage.h"
#include "localization.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Turns an empty text into no value, so callers can show "?" with value_or or hand an absent field
// on as std::nullopt.
std::optional<QString> present(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

QString localPath(const QString &path)
{
    const QUrl url(path);
    return url.isLocalFile() ? url.toLocalFile() : path;
}

// Rethrows the failure to learn its type: an FwServerError is worded from its kind and detail for
// the model, and any other exception falls back to errorMessage.
QString downloadErrorText(const std::exception_ptr &failure, const QString &model)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FwServerError &error) {
        return fwServerErrorText(error.kind(), error.detail(), model);
    } catch (...) {
        return errorMessage(failure);
    }
}

} // namespace

FirmwareStore::FirmwareStore(ConnectionManager &manager, FirmwareServer &server, Confirm confirm,
                             std::function<qint64()> pcTime, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_server(server)
    , m_confirm(std::move(confirm))
    , m_pcTime(std::move(pcTime))
{
    // The model and the server's answers follow from the gauge's identity, so a gauge change also
    // refreshes the server side.
    const auto gaugeChange = [this] {
        emit gaugeChanged();
        emit serverChanged();
    };
    connect(&m_manager, &ConnectionManager::identityChanged, this, gaugeChange);
    // When a gauge connects, a check without force runs, so a cached answer that is still fresh is
    // reused and no request is made.
    connect(&m_manager, &ConnectionManager::statusChanged, this, [this, gaugeChange] {
        gaugeChange();
        if (m_manager.isConnected())
            check(false);
    });
    connect(&m_server, &FirmwareServer::entriesChanged, this, &FirmwareStore::serverChanged);
    connect(&m_server, &FirmwareServer::loadingChanged, this, &FirmwareStore::serverChanged);
    connect(&update(), &FirmwareUpdate::firmwareChanged, this, &FirmwareStore::progressChanged);
    // Every text is translated when it is read, so a locale change re-emits each signal whose
    // texts are translated on read.
    connect(&Localization::instance(), &Localization::localeChanged, this, [this, gaugeChange] {
        gaugeChange();
        emit fileChanged();
        emit progressChanged();
    });
}

FirmwareUpdate &FirmwareStore::update() const
{
    return m_manager.firmwareUpdate();
}

QString FirmwareStore::currentText() const
{
    const auto &identity = m_manager.identity();
    if (!identity)
        return {};
    if (identity->isBootloader())
        return translate(u"fw.currentBoot"_s, {{u"version"_s, present(identity->bootVersion).value_or(u"?"_s)}});
    return translate(u"fw.current"_s, {{u"version"_s, present(identity->fwVersion).value_or(u"?"_s)}});
}

QString FirmwareStore::fileText() const
{
    return m_file ? m_file->name + u" · "_s + formatSize(m_file->bytes.size()) : QString();
}

// Emits only when there was an error to clear, so opening the picker without one changes nothing.
void FirmwareStore::startChoosing()
{
    if (m_fileError.isEmpty())
        return;
    m_fileError.clear();
    emit fileChanged();
}

void FirmwareStore::chooseFile(const QString &path)
{
    const QFileInfo info(localPath(path));
    File file{info.fileName(), {}};
    // A refused file also drops the file chosen earlier, so hasFile goes false along with the new
    // fileError.
    if (const QString error = readFile(info.absoluteFilePath(), file.bytes); !error.isEmpty())
        return setFile(std::nullopt, error);
    setFile(std::move(file), {});
    // Choosing a new file clears the shown result of an earlier update.
    update().dismiss();
}

// Reads the image at `path` into `bytes`, or answers why it is refused. At most
// one byte past the limit is read.
QString FirmwareStore::readFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return translate(u"fw.err.read"_s);
    // Reading one byte past the limit tells a file of exactly kMaxFileBytes from a larger one
    // without reading all of it: 1048577 bytes read means the file is too big.
    bytes = file.read(kMaxFileBytes + 1);
    // The format test comes before the size test, so an empty file or a non-image is reported as
    // such even when it is also too large.
    if (const auto problem = isFwudImage(bytes))
        return translate(*problem == FwudProblem::Empty ? u"fw.err.empty"_s : u"fw.err.notFwud"_s);
    if (bytes.size() > kMaxFileBytes)
        return translate(u"fw.err.tooBig"_s);
    return {};
}

void FirmwareStore::setFile(std::optional<File> file, QString error)
{
    m_file = std::move(file);
    m_fileError = std::move(error);
    emit fileChanged();
}

QString FirmwareStore::model() const
{
    const auto &identity = m_manager.identity();
    // Without a connection or a known identity there is no model, and then no fetch, list or
    // server error.
    if (!m_manager.isConnected() || !identity)
        return {};
    return firmwareModel(present(identity->device));
}

bool FirmwareStore::loading() const
{
    const QString model = this->model();
    // True only while this model is being fetched and has no counting entry yet; a refetch over a
    // fresh or cached answer shows up only through checking.
    return !model.isEmpty() && m_server.loading() == model && !m_server.current(model);
}

bool FirmwareStore::checking() const
{
    return m_server.loading().has_value();
}

QString FirmwareStore::serverError() const
{
    const QString model = this->model();
    // An entry of another base does not count here, so a changed server address shows no stale
    // error.
    const auto entry = model.isEmpty() ? std::nullopt : m_server.current(model);
    if (!entry || entry->manifest)
        return {};
    return fwServerErrorText(entry->errorKind, entry->errorDetail, model);
}

std::optional<FirmwareManifest> FirmwareStore::manifest() const
{
    const QString model = this->model();
    const auto entry = model.isEmpty() ? std::nullopt : m_server.current(model);
    return entry ? entry->manifest : std::nullopt;
}

// Answers the first listed entry whose version text matches exactly.
std::optional<FirmwareVersion> FirmwareStore::listed(const QString &version) const
{
    if (const auto manifest = this->manifest()) {
        for (const FirmwareVersion &entry : manifest->versions) {
            if (entry.version == version)
                return entry;
        }
    }
    return std::nullopt;
}

QVariantList FirmwareStore::versions() const
{
    QVariantList rows;
    if (const auto manifest = this->manifest()) {
        for (const FirmwareVersion &version : manifest->versions)
            rows.append(versionRow(version));
    }
    return rows;
}

QVariantMap FirmwareStore::versionRow(const FirmwareVersion &version) const
{
    const auto &identity = m_manager.identity();
    // current and newer apply only to application firmware with a known installed version, so a
    // bootloader never marks a row as installed or newer.
    const bool app = identity && !identity->isBootloader();
    const QString installed = identity ? identity->fwVersion : QString();
    // A positive order means the listed version is above the installed one.
    const int order = compareVersions(version.version, installed);
    return {{u"version"_s, version.version},
            {u"date"_s, version.date.isEmpty() ? QString() : formatDate(version.date.left(10))},
            {u"size"_s, formatSize(version.size)},
            {u"current"_s, app && !installed.isEmpty() && order == 0},
            {u"newer"_s, app && !installed.isEmpty() && order > 0},
            {u"primary"_s, installed.isEmpty() || order > 0},
            {u"notes"_s, notesText(version, getLocale()).value_or(QString())},
            {u"warnings"_s, compatWarnings(version)}};
}

QStringList FirmwareStore::compatWarnings(const FirmwareVersion &version) const
{
    const auto &identity = m_manager.identity();
    // Without an identity, a default FirmwareCompat decides both warnings.
    const FirmwareCompat compat = identity ? checkCompat(version, present(identity->bootVersion), present(identity->hwVersion))
                                           : FirmwareCompat{};
    QStringList warnings;
    if (!compat.bootOk)
        warnings.append(translate(u"fwsrv.oldBoot"_s, {{u"min"_s, version.minBoot}}));
    if (!compat.hwOk)
        warnings.append(translate(u"fwsrv.otherHw"_s, {{u"hw"_s, version.hw.join(u", "_s)}}));
    return warnings;
}

QString FirmwareStore::newer() const
{
    const auto &identity = m_manager.identity();
    if (!identity || identity->isBootloader())
        return {};
    // A gauge in its bootloader gets no newer version.
    const auto found = newerVersion(manifest(), present(identity->fwVersion));
    return found ? found->version : QString();
}

void FirmwareStore::check(bool force)
{
    const QString model = this->model();
    // The fetch runs detached. The store learns of its end through the server's entriesChanged and
    // loadingChanged signals.
    if (!model.isEmpty())
        startDetached(m_server.check(model, force));
}

bool FirmwareStore::overBluetooth() const
{
    return m_manager.transportKind() == TransportKind::Ble;
}

FirmwareStore::Question FirmwareStore::confirmRequest(const QString &first, qint64 imageBytes,
                                                       const QStringList &warnings) const
{
    QStringList paragraphs{first};
    if (overBluetooth()) {
        // The minutes are rounded and at least one. For example 1048576 bytes / 1900 / 60 is about
        // 9.2, giving 9; 50000 bytes is about 0.44, which rounds to 0 and is raised to 1.
        const auto minutes = std::max<qint64>(1, std::llround(double(imageBytes) / kBleRate / 60));
        paragraphs.append(translate(u"fw.bleNote"_s, {{u"min"_s, minutes}}));
    }
    if (!warnings.isEmpty())
        paragraphs.append(warnings.join(u' '));
    // The confirm button takes the danger style exactly when there are compatibility warnings.
    return {translate(u"fw.confirmTitle"_s), paragraphs.join(u"\n\n"_s), translate(u"fw.start"_s), !warnings.isEmpty()};
}

FirmwareStore::Question FirmwareStore::fileQuestion() const
{
    // Needs a chosen file; installFile checks for one before asking.
    return confirmRequest(translate(u"fw.confirmText"_s, {{u"name"_s, m_file->name}}), m_file->bytes.size(), {});
}

QCoro::Task<> FirmwareStore::installFile()
{
    if (m_file)
        co_await confirmAndRun(m_file->bytes, fileQuestion());
}

QCoro::Task<> FirmwareStore::installVersion(QString version)
{
    const std::optional<FirmwareVersion> entry = listed(version);
    // Does nothing for an unlisted version, while another download runs, or while an update is
    // busy.
    if (!entry || !m_downloading.isEmpty() || update().busy())
        co_return;
    // The store can be destroyed during any co_await, so after each one only `self` is trusted
    // before members are touched.
    QPointer<FirmwareStore> self(this);
    const QString model = this->model();
    // Shows the download at 0 of the listed size before the first piece arrives.
    setDownload(version, 0, entry->size, {});
    const std::function<void(qint64, qint64)> progress = [this, self, version](qint64 received, qint64 expected) {
        if (self)
            setDownload(version, received, expected, {});
    };
    std::optional<QByteArray> image;
    QString error;
    try {
        // No value here and no error means cancelDownload stopped it. The state is then cleared
        // and nothing is installed.
        image = co_await m_server.downloadImage(*entry, progress);
    } catch (...) {
        error = downloadErrorText(std::current_exception(), model);
    }
    if (!self)
        co_return;
    // The gauge or the updater may have changed during the download, so the blocker is checked
    // again before asking.
    if (image && error.isEmpty())
        error = installBlocker(model);
    // The download state is cleared before the confirmation, so downloading is empty while the
    // dialog is open.
    setDownload({}, 0, 0, error);
    if (image && error.isEmpty())
        co_await confirmAndRun(*image, serverQuestion(model, *entry));
}

QString FirmwareStore::installBlocker(const QString &model) const
{
    if (update().busy())
        return translate(u"fw.err.busyDownload"_s);
    if (this->model() != model)
        return translate(u"fw.err.gaugeChanged"_s, {{u"model"_s, model}});
    return {};
}

FirmwareStore::Question FirmwareStore::serverQuestion(const QString &model, const FirmwareVersion &version) const
{
    // Trimmed so that an empty model leaves only the version: " 1.2" becomes "1.2".
    const QString name = (model + u' ' + version.version).trimmed();
    return confirmRequest(translate(u"fw.confirmServer"_s, {{u"name"_s, name}}), version.size, compatWarnings(version));
}

QCoro::Task<> FirmwareStore::confirmAndRun(QByteArray image, Question question)
{
    QPointer<FirmwareStore> self(this);
    const bool confirmed = co_await m_confirm(std::move(question));
    // The dialog awaited the user, so the store, the client and the updater's state are checked
    // again after it.
    if (!self || !confirmed || !m_manager.client() || update().busy())
        co_return;
    update().dismiss();
    // Recorded when the update starts, so the warning keeps the transport of this run.
    m_bleUpdate = overBluetooth();
    m_cancel = CancelToken();
    m_cancelled = false;
    // The token is passed by reference and must outlive the update; it is reset only after the
    // update returns.
    co_await update().update(std::move(image), *m_cancel);
    if (self)
        m_cancel.reset();
}

void FirmwareStore::cancel()
{
    // Acts once per run; m_cancelled later makes the result card say it was cancelled and turns
    // cancellable off.
    if (!m_cancel || m_cancelled)
        return;
    m_cancel->cancel();
    m_cancelled = true;
    emit progressChanged();
}

void FirmwareStore::cancelDownload()
{
    m_server.cancelDownload();
}

void FirmwareStore::dismiss()
{
    update().dismiss();
}

void FirmwareStore::setDownload(QString version, qint64 received, qint64 expected, QString error)
{
    m_downloading = std::move(version);
    m_received = received;
    m_expected = expected;
    m_installError = std::move(error);
    emit downloadChanged();
}

QString FirmwareStore::phaseTitle() const
{
    // The title's key is built from the phase name, as in "fw.phase.upload".
    return update().busy() ? translate(u"fw.phase."_s + update().firmware()->phase) : QString();
}

bool FirmwareStore::measured() const
{
    const auto &firmware = update().firmware();
    // Only the upload and finish phases have byte counts to show.
    return firmware && (firmware->phase == u"upload" || firmware->phase == u"finish");
}

int FirmwareStore::percent() const
{
    const auto &firmware = update().firmware();
    if (!firmware || firmware->total <= 0)
        return 0;
    // Integer percent; the guard avoids dividing by zero. For example sent 12288 of total 30720
    // gives 1228800 / 30720 = 40.
    return int(firmware->sent * 100 / firmware->total);
}

QString FirmwareStore::progressText() const
{
    if (!measured())
        return {};
    const FirmwareProgress &firmware = *update().firmware();
    QString text = QString::number(percent()) + u" % · "_s + formatSize(firmware.sent) + u" / "_s
                   + formatSize(firmware.total);
    const double seconds = double(m_pcTime() - firmware.startedAt) / 1000;
    // Speed shows only while uploading, after bytes were sent and time passed. For example 12288
    // bytes in 2.4 s gives 12288 / 1024 / 2.4 = 5.0 KB/s.
    if (firmware.phase == u"upload" && firmware.sent > 0 && seconds > 0)
        text += u" · "_s + formatFixed(double(firmware.sent) / 1024 / seconds, 1) + u" KB/s"_s;
    return text;
}

QString FirmwareStore::warning() const
{
    return translate(m_bleUpdate ? u"fw.dontUnplugBle"_s : u"fw.dontUnplug"_s);
}

bool FirmwareStore::cancellable() const
{
    const auto &firmware = update().firmware();
    // Cancelling is offered only during the upload, with a live token that was not cancelled yet.
    return firmware && firmware->phase == u"upload" && m_cancel && !m_cancelled;
}

QVariant FirmwareStore::result() const
{
    const auto &firmware = update().firmware();
    if (!firmware || !firmware->result)
        return {};
    return resultCard(*firmware->result);
}

QVariantMap FirmwareStore::resultCard(const FirmwareResult &result) const
{
    const auto card = [&result](const QString &title, const QString &text) {
        // Only an "updated" result counts as success.
        return QVariantMap{{u"success"_s, result.kind == u"updated"}, {u"title"_s, title}, {u"text"_s, text}};
    };
    if (result.kind == u"updated")
        return card(translate(u"fw.res.updated"_s, {{u"to"_s, result.to}}),
                    result.from ? translate(u"fw.res.from"_s, {{u"from"_s, *result.from}}) : QString());
    if (result.kind == u"same")
        return card(translate(u"fw.res.same"_s, {{u"version"_s, result.version}}), translate(u"fw.res.sameText"_s));
    // A lost gauge with another serial is tested before the general "lost" case, which would
    // otherwise catch it.
    if (result.kind == u"lost" && !result.otherSerial.isEmpty())
        return card(translate(u"fw.res.lost"_s), translate(u"fw.res.lostOther"_s, {{u"sn"_s, result.otherSerial}}));
    if (result.kind == u"bootloader" || result.kind == u"lost" || result.kind == u"interrupted")
        return card(translate(u"fw.res."_s + result.kind), translate(u"fw.res."_s + result.kind + u"Text"_s));
    // A known reason has its own text. Otherwise the message is shown, or the cancelled text when
    // the user cancelled.
    if (!result.reason.isEmpty())
        return card(translate(u"fw.res.error"_s), translate(u"fw.fail."_s + result.reason));
    return card(translate(u"fw.res.error"_s), m_cancelled ? translate(u"fw.cancelled"_s) : result.message);
}

QCoro::QmlTask FirmwareStore::installFileQml()
{
    // Wraps the coroutine so QML can await it.
    return installFile();
}

QCoro::QmlTask FirmwareStore::installVersionQml(const QString &version)
{
    return installVersion(version);
}
