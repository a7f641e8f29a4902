// SPDX-License-Identifier: MIT
#pragma once

#include "completion.h"

#include <QCoroTask>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoroqmltask.h>

class HostCommands;

// An error text for the current input, or an empty text when it is acceptable.
using PromptValidator = std::function<QString(const QString &text)>;

struct ConfirmRequest
{
    QString title;
    QString text;
    QString ok;
    bool danger = false;
};

struct PromptRequest
{
    QString title;
    QString text;
    QString ok;
    bool danger = false;
    QString value;
    PromptValidator validate;
};

struct ChooseOption
{
    QString id;
    QString label;
};

struct ChooseRequest
{
    QString title;
    QString text;
    QString ok;
    QList<ChooseOption> options;
};

// Confirm, prompt and choose dialogs, one at a time. A new request first answers
// the open one as cancelled; DialogHost shows `current` and answers with close().
//
// C++ callers await the typed tasks. QML callers pass a request object and get a
// task whose then() receives the answer:
//     Dialogs.confirm({title: ..., text: ..., ok: ..., danger: true}).then(ok => ...)
//     Dialogs.prompt({title: ..., ok: ..., value: ..., validate: t => ""}).then(text => ...)
//     Dialogs.choose({title: ..., ok: ..., options: [{id, label}]}).then(id => ...)
//     Dialogs.pickFile({title: ..., filter: "Images (*.png)"}).then(path => ...)
// A cancelled prompt, choose or file dialog answers null, a cancelled confirm false.
// Files are picked in the host's native dialog, like every other file dialog.
class DialogService : public QObject
{
    Q_OBJECT
    // Null when no dialog is open, else a map: type ("confirm", "prompt",
    // "choose"), title, text, ok, danger, value, options [{id, label}] and
    // hasValidator.
    Q_PROPERTY(QVariant current READ current NOTIFY currentChanged)

public:
    explicit DialogService(QObject *parent = nullptr);
    ~DialogService() override;

    // True only when the user confirmed.
    QCoro::Task<bool> confirm(ConfirmRequest request);
    // The entered text trimmed, or nothing when cancelled.
    QCoro::Task<std::optional<QString>> prompt(PromptRequest request);
    // The chosen option's id, or nothing when cancelled or without a choice.
    QCoro::Task<std::optional<QString>> choose(ChooseRequest request);
    // A choice among labels, answered as the chosen label's index (StorageStore's chooser).
    QCoro::Task<std::optional<int>> chooseIndex(QString title, QStringList labels, QString ok);

    Q_INVOKABLE QCoro::QmlTask confirm(const QJSValue &request);
    Q_INVOKABLE QCoro::QmlTask prompt(const QJSValue &request);
    Q_INVOKABLE QCoro::QmlTask choose(const QJSValue &request);
    Q_INVOKABLE QCoro::QmlTask pickFile(const QJSValue &request);

    // The host whose file_pick shows the file dialog; without one, every file dialog is cancelled.
    void setHostCommands(HostCommands *commands) { m_commands = commands; }

    QVariant current() const;
    bool isOpen() const { return m_open.has_value(); }

    // Settles the open dialog: a confirm takes exactly `true` as yes and anything
    // else as no; a prompt or choose takes a text as its answer and anything else
    // as cancel. A prompt's text is trimmed and refused (the dialog stays open,
    // answer false) when empty or when the validator has a message for it.
    Q_INVOKABLE bool close(const QVariant &answer);
    // The open prompt's message for `text`; empty when acceptable or without a validator.
    Q_INVOKABLE QString validate(const QString &text) const;

signals:
    void currentChanged();

private:
    struct Open
    {
        QString type;
        QVariantMap view;
        PromptValidator validate;
        Completion<QVariant> answer;
    };

    // Answers the open dialog as cancelled, then opens this one.
    Completion<QVariant> show(const QString &type, QVariantMap view, PromptValidator validate);
    static QCoro::Task<QVariant> answerOf(Completion<QVariant> answer);
    QCoro::Task<QVariant> pickFileTask(QString title, QString filter);

    std::optional<Open> m_open;
    HostCommands *m_commands = nullptr;
};
