// SPDX-License-Identifier: MIT
#pragma once

#include "canceltoken.h"
#include "firmwaremanifest.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoroqmltask.h>

class ConnectionManager;
class FirmwareServer;
class FirmwareUpdate;
struct FirmwareResult;

// The firmware page's state: the chosen .fwud file, the server's versions for the
// connected gauge's model with the newer one for the header, the confirmation, and
// the texts of the running update's progress and of its result.
class FirmwareStore : public QObject
{
    Q_OBJECT
    // "Current firmware: …" or the bootloader's line; empty without a gauge.
    Q_PROPERTY(QString currentText READ currentText NOTIFY gaugeChanged)

    // The chosen file: its name and size ("name · 12,0 KB"), empty without one.
    Q_PROPERTY(QString fileText READ fileText NOTIFY fileChanged)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY fileChanged)
    // Why the last chosen file was refused, else empty.
    Q_PROPERTY(QString fileError READ fileError NOTIFY fileChanged)

    // The server's side: the model asked about (empty without a gauge), a fetch of
    // it without an answer yet, any fetch running, the answer's error text, and
    // the versions [{version, date, size, current, newer, primary, notes, warnings}].
    Q_PROPERTY(QString model READ model NOTIFY serverChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY serverChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY serverChanged)
    Q_PROPERTY(QString serverError READ serverError NOTIFY serverChanged)
    Q_PROPERTY(QVariantList versions READ versions NOTIFY serverChanged)
    // The highest listed version when it is above the gauge's firmware, else empty.
    Q_PROPERTY(QString newer READ newer NOTIFY serverChanged)
    // The version being downloaded (empty when none) and its bytes so far and in all.
    Q_PROPERTY(QString downloading READ downloading NOTIFY downloadChanged)
    Q_PROPERTY(qint64 received READ received NOTIFY downloadChanged)
    Q_PROPERTY(qint64 expected READ expected NOTIFY downloadChanged)
    // Why the last install from the server failed (not when cancelled), else empty.
    Q_PROPERTY(QString installError READ installError NOTIFY downloadChanged)

    // The running update: its phase's title, whether the bar shows a percentage,
    // the percentage, "42 % · 12 KB / 30 KB · 5,1 KB/s", the warning under the
    // title and whether it can be cancelled now.
    Q_PROPERTY(QString phaseTitle READ phaseTitle NOTIFY progressChanged)
    Q_PROPERTY(bool measured READ measured NOTIFY progressChanged)
    Q_PROPERTY(int percent READ percent NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString warning READ warning NOTIFY progressChanged)
    Q_PROPERTY(bool cancellable READ cancellable NOTIFY progressChanged)

    // The finished update: {success, title, text}, or null while none is shown.
    Q_PROPERTY(QVariant result READ result NOTIFY progressChanged)

public:
    // What the confirmation asks: the title, the text, the confirm button and the danger style.
    struct Question
    {
        QString title;
        QString text;
        QString ok;
        bool danger = false;
    };
    // Asks the user; true to go on.
    using Confirm = std::function<QCoro::Task<bool>(Question)>;

    static constexpr qint64 kMaxFileBytes = 1048576;
    // Bytes per second over Bluetooth, for the confirmation's estimate.
    static constexpr qint64 kBleRate = 1900;

    // `pcTime` answers the PC's time in ms since the epoch (the progress's speed).
    FirmwareStore(ConnectionManager &manager, FirmwareServer &server, Confirm confirm, std::function<qint64()> pcTime,
                  QObject *parent = nullptr);

    QString currentText() const;
    QString fileText() const;
    bool hasFile() const { return m_file.has_value(); }
    QString fileError() const { return m_fileError; }

    QString model() const;
    bool loading() const;
    bool checking() const;
    QString serverError() const;
    QVariantList versions() const;
    QString newer() const;
    QString downloading() const { return m_downloading; }
    qint64 received() const { return m_received; }
    qint64 expected() const { return m_expected; }
    QString installError() const { return m_installError; }

    QString phaseTitle() const;
    bool measured() const;
    int percent() const;
    QString progressText() const;
    QString warning() const;
    bool cancellable() const;
    QVariant result() const;

    // The file picker opens: the error of an earlier choice goes, the chosen file
    // stays (a cancelled pick changes nothing else).
    Q_INVOKABLE void startChoosing();
    // Reads the local file at `path` (or a file:// URL) and keeps it when it is an image.
    Q_INVOKABLE void chooseFile(const QString &path);
    // Asks the server about the gauge's model; `force` ignores a fresh cached answer.
    Q_INVOKABLE void check(bool force);
    // Confirms and sends the chosen file.
    QCoro::Task<> installFile();
    // Downloads and checks the listed version, then confirms and sends it, unless
    // meanwhile an update started or another model of gauge was connected.
    QCoro::Task<> installVersion(QString version);
    // Stops the running update at its next check.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void dismiss();

    Q_INVOKABLE QCoro::QmlTask installFileQml();
    Q_INVOKABLE QCoro::QmlTask installVersionQml(const QString &version);

signals:
    void gaugeChanged();
    void fileChanged();
    void serverChanged();
    void downloadChanged();
    void progressChanged();

private:
    struct File
    {
        QString name;
        QByteArray bytes;
    };

    FirmwareUpdate &update() const;
    std::optional<FirmwareManifest> manifest() const;
    std::optional<FirmwareVersion> listed(const QString &version) const;
    QVariantMap versionRow(const FirmwareVersion &version) const;
    // Why a downloaded image for `model` cannot be installed now, else empty.
    QString installBlocker(const QString &model) const;
    QVariantMap resultCard(const FirmwareResult &result) const;
    QStringList compatWarnings(const FirmwareVersion &version) const;
    bool overBluetooth() const;
    static QString readFile(const QString &path, QByteArray &bytes);
    void setFile(std::optional<File> file, QString error);
    void setDownload(QString version, qint64 received, qint64 expected, QString error);
    // The confirmation's text: the first paragraph, the Bluetooth note, the warnings.
    Question confirmRequest(const QString &first, qint64 imageBytes, const QStringList &warnings) const;
    Question fileQuestion() const;
    Question serverQuestion(const QString &model, const FirmwareVersion &version) const;
    QCoro::Task<> confirmAndRun(QByteArray image, Question request);

    ConnectionManager &m_manager;
    FirmwareServer &m_server;
    Confirm m_confirm;
    std::function<qint64()> m_pcTime;
    std::optional<File> m_file;
    QString m_fileError;
    QString m_downloading;
    qint64 m_received = 0;
    qint64 m_expected = 0;
    QString m_installError;
    std::optional<CancelToken> m_cancel;
    bool m_cancelled = false;
    bool m_bleUpdate = false; // the running or last update goes over Bluetooth
};
