// SPDX-License-Identifier: MIT
#pragma once

#include "canceltoken.h"
#include "inspectionreport.h"
#include "reportform.h"

#include <QObject>
#include <QVariant>
#include <QCoroTask>
#include <QDate>
#include <QFuture>
#include <functional>
#include <memory>
#include <optional>
#include <qcoroqmltask.h>

class HostCommands;
class KeyValueStore;
class StorageStore;

// The window's PDF reports: the dialog's request for the open file or a
// section, the path chosen in the host's save dialog, and the report written
// off the GUI thread with its progress, Cancel and outcome on the storage
// browser's lines. A cancelled or failed report leaves nothing under the chosen name.
class ReportStore : public QObject
{
    Q_OBJECT
    // Null while the dialog is closed, else {subject, values} with values as ReportForm::defaults gives them.
    Q_PROPERTY(QVariant request READ request NOTIFY requestChanged)

public:
    // The connected gauge's identity and tolerance band, for the files read from it.
    using GaugeFacts = std::function<report::GaugeDetails()>;
    // Today's date, injectable for tests.
    using Today = std::function<QDate()>;

    ReportStore(HostCommands &commands, StorageStore &storage, KeyValueStore *settings, QObject *parent = nullptr);
    ~ReportStore() override;

    void setGaugeFacts(GaugeFacts facts) { m_gaugeFacts = std::move(facts); }
    void setToday(Today today) { m_today = std::move(today); }

    QVariant request() const;

    // Opens the dialog for the open points file, A-scan or B-scan; an A-scan's
    // report draws the marks the view holds (their depths in mm).
    Q_INVOKABLE void askForOpenFile(const QVariantList &markDepths = {});
    // Opens the dialog for a whole section (kind "metr", "a" or "b") of a project.
    Q_INVOKABLE void askForSection(const QString &sourceId, const QString &project, const QString &kind, int count);
    Q_INVOKABLE void dismiss();

    Q_INVOKABLE static QString limitProblem(const QString &text) { return ReportForm::limitProblem(text); }
    Q_INVOKABLE static QString minimumProblem(const QString &nominal, const QString &minimum)
    {
        return ReportForm::minimumProblem(nominal, minimum);
    }
    Q_INVOKABLE static QString dateProblem(const QString &text) { return ReportForm::dateProblem(text); }
    // [{id, text}] for the table's choices, in the interface language.
    Q_INVOKABLE static QVariantList tableChoices();

    // Takes the dialog's values (as `request.values`), remembers them, closes
    // the dialog, asks where to save and writes the report there.
    QCoro::Task<> create(QVariantMap values);
    Q_INVOKABLE QCoro::QmlTask createQml(const QVariantMap &values);

    // Stops the report being written; nothing is left under its name.
    void cancel();

signals:
    void requestChanged();

private:
    struct Target
    {
        QString sourceId;
        QString project;
        QString kind;
        // The open file's name; empty for the whole section.
        QString file;
        // The dialog's line naming what the report covers.
        QString subject;
        // What the default title names after the project.
        QString titleName;
        QList<double> markDepths;
    };

    void open(Target target);
    // The open file, or the files read from the source; stops early once cancelled.
    QCoro::Task<QList<report::ReportSource>> readSources(Target target);
    QCoro::Task<> write(Target target, ReportForm::Fields fields, QString path);

    HostCommands &m_commands;
    StorageStore &m_storage;
    ReportForm m_form;
    GaugeFacts m_gaugeFacts;
    Today m_today;
    std::optional<Target> m_target;
    // The running report's, shared with its worker, which checks it between pages.
    CancelToken m_cancel;
    QFuture<void> m_running;
};
