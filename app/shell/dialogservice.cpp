// SPDX-License-Identifier: MIT
#include "dialogservice.h"

#include "hostcommands.h"

namespace {

const QString kConfirm = QStringLiteral("confirm");
const QString kPrompt = QStringLiteral("prompt");
const QString kChoose = QStringLiteral("choose");

// A cancelled confirm answers false; every other type answers a variant holding nullptr, which QML
// receives as null.
QVariant cancelled(const QString &type)
{
    return type == kConfirm ? QVariant(false) : QVariant::fromValue(nullptr);
}

// Every view carries all keys with neutral defaults, so the host finds value, options and
// hasValidator for every dialog type; show() adds the type.
QVariantMap baseView(const QString &title, const QString &text, const QString &ok, bool danger)
{
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("text"), text},
        {QStringLiteral("ok"), ok},
        {QStringLiteral("danger"), danger},
        {QStringLiteral("value"), QString()},
        {QStringLiteral("options"), QVariantList()},
        {QStringLiteral("hasValidator"), false},
    };
}

QVariantMap promptView(const PromptRequest &request)
{
    auto view = baseView(request.title, request.text, request.ok, request.danger);
    view[QStringLiteral("value")] = request.value;
    // Only whether a validator exists is exposed; the function stays in C++ and the host reaches
    // it through validate().
    view[QStringLiteral("hasValidator")] = bool(request.validate);
    return view;
}

QVariantMap chooseView(const ChooseRequest &request)
{
    auto view = baseView(request.title, request.text, request.ok, false);
    QVariantList options;
    for (const auto &option : request.options)
        options.append(QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("label"), option.label}});
    view[QStringLiteral("options")] = options;
    return view;
}

std::optional<QString> textOf(const QVariant &answer)
{
    // Only a genuine string counts as an answer. A number, bool or null answer gives nothing,
    // which the callers treat as cancel.
    if (answer.typeId() == QMetaType::QString)
        return answer.toString();
    return std::nullopt;
}

// A JS property as text; absent (undefined or null) is empty.
QString jsText(const QJSValue &object, const QString &name)
{
    const auto value = object.property(name);
    return value.isUndefined() || value.isNull() ? QString() : value.toString();
}

PromptValidator jsValidator(const QJSValue &function)
{
    if (!function.isCallable())
        return {};
    // Captures the JS function by value. Returning undefined or null means acceptable; any other
    // value, for example "Too short", becomes the message that blocks close().
    return [function](const QString &text) {
        const auto message = function.call({QJSValue(text)});
        return message.isUndefined() || message.isNull() ? QString() : message.toString();
    };
}

} // namespace

DialogService::DialogService(QObject *parent)
    : QObject(parent)
{
}

// Any caller still awaiting the open dialog resumes with the cancel answer instead of waiting on a
// completion that could no longer be settled.
DialogService::~DialogService()
{
    if (m_open)
        m_open->answer.complete(cancelled(m_open->type));
}

QCoro::Task<bool> DialogService::confirm(ConfirmRequest request)
{
    const auto answer = show(kConfirm, baseView(request.title, request.text, request.ok, request.danger), {});
    const QVariant value = co_await answer;
    co_return value.toBool();
}

QCoro::Task<std::optional<QString>> DialogService::prompt(PromptRequest request)
{
    auto view = promptView(request);
    // The view is built before the validator is moved out of the request, because promptView reads
    // request.validate to set hasValidator; reversing the order would always report false.
    const auto answer = show(kPrompt, std::move(view), std::move(request.validate));
    const QVariant value = co_await answer;
    co_return textOf(value);
}

QCoro::Task<std::optional<QString>> DialogService::choose(ChooseRequest request)
{
    const auto answer = show(kChoose, chooseView(request), {});
    const QVariant value = co_await answer;
    co_return textOf(value);
}

QCoro::Task<std::optional<int>> DialogService::chooseIndex(QString title, QStringList labels, QString ok)
{
    // Option ids are the decimal positions: labels ["A", "B"] become ids "0" and "1", and choosing
    // "B" answers "1", which is returned as 1.
    ChooseRequest request{.title = std::move(title), .text = {}, .ok = std::move(ok), .options = {}};
    for (qsizetype i = 0; i < labels.size(); ++i)
        request.options.append({QString::number(i), labels.at(i)});
    const auto chosen = co_await choose(std::move(request));
    if (!chosen)
        co_return std::nullopt;
    bool numeric = false;
    const int index = chosen->toInt(&numeric);
    // Rejects an id that is not a number or falls outside the labels, so the caller only ever gets
    // a usable index.
    if (!numeric || index < 0 || index >= labels.size())
        co_return std::nullopt;
    co_return index;
}

QCoro::QmlTask DialogService::confirm(const QJSValue &request)
{
    // An absent danger property converts to false.
    auto view = baseView(jsText(request, QStringLiteral("title")), jsText(request, QStringLiteral("text")),
        jsText(request, QStringLiteral("ok")), request.property(QStringLiteral("danger")).toBool());
    return answerOf(show(kConfirm, std::move(view), {}));
}

QCoro::QmlTask DialogService::prompt(const QJSValue &request)
{
    auto view = baseView(jsText(request, QStringLiteral("title")), jsText(request, QStringLiteral("text")),
        jsText(request, QStringLiteral("ok")), request.property(QStringLiteral("danger")).toBool());
    view[QStringLiteral("value")] = jsText(request, QStringLiteral("value"));
    auto validate = jsValidator(request.property(QStringLiteral("validate")));
    view[QStringLiteral("hasValidator")] = bool(validate);
    return answerOf(show(kPrompt, std::move(view), std::move(validate)));
}

QCoro::QmlTask DialogService::choose(const QJSValue &request)
{
    auto view = baseView(jsText(request, QStringLiteral("title")), jsText(request, QStringLiteral("text")),
        jsText(request, QStringLiteral("ok")), false);
    const auto list = request.property(QStringLiteral("options"));
    // A missing options property has an undefined length, which converts to 0 and gives a dialog
    // without options.
    const int count = list.property(QStringLiteral("length")).toInt();
    QVariantList options;
    for (int i = 0; i < count; ++i) {
        // Each element is read by index; an element lacking id or label gets an empty text for it.
        const auto option = list.property(quint32(i));
        options.append(QVariantMap{{QStringLiteral("id"), jsText(option, QStringLiteral("id"))},
            {QStringLiteral("label"), jsText(option, QStringLiteral("label"))}});
    }
    view[QStringLiteral("options")] = options;
    return answerOf(show(kChoose, std::move(view), {}));
}

QCoro::QmlTask DialogService::pickFile(const QJSValue &request)
{
    return pickFileTask(jsText(request, QStringLiteral("title")), jsText(request, QStringLiteral("filter")));
}

QCoro::Task<QVariant> DialogService::pickFileTask(QString title, QString filter)
{
    // Without a host the file dialog answers null at once, the same as a cancel.
    if (!m_commands)
        co_return QVariant::fromValue(nullptr);
    const QVariantMap args{{QStringLiteral("title"), title}, {QStringLiteral("filter"), filter}};
    const QVariant chosen = co_await m_commands->invoke(QStringLiteral("file_pick"), args);
    // Any null reply from the host, including an invalid variant, becomes the same null a cancel
    // gives.
    co_return chosen.isNull() ? QVariant::fromValue(nullptr) : chosen;
}

// Wraps the completion in a task so the QML entry points can return it as a QmlTask.
QCoro::Task<QVariant> DialogService::answerOf(Completion<QVariant> answer)
{
    co_return co_await answer;
}

QVariant DialogService::current() const
{
    if (!m_open)
        return QVariant::fromValue(nullptr);
    return m_open->view;
}

bool DialogService::close(const QVariant &answer)
{
    if (!m_open)
        return false;
    // Starts from the cancel answer and upgrades it only for an accepted answer. Example: a
    // confirm answered with the string "yes" settles false.
    QVariant settled = cancelled(m_open->type);
    if (m_open->type == kConfirm) {
        if (answer.typeId() == QMetaType::Bool && answer.toBool())
            settled = true;
    } else if (auto text = textOf(answer)) {
        if (m_open->type == kPrompt) {
            *text = text->trimmed();
            if (text->isEmpty() || (m_open->validate && !m_open->validate(*text).isEmpty()))
                return false;
        }
        settled = *text;
    }
    // The dialog is removed and announced before its answer completes. Code resumed by the answer
    // may open another dialog, and that dialog must not be wiped by a later reset.
    const auto open = std::move(*m_open);
    m_open.reset();
    emit currentChanged();
    open.answer.complete(settled);
    return true;
}

// Lets the host check the input while it is typed, using the same validator close() applies.
QString DialogService::validate(const QString &text) const
{
    if (!m_open || !m_open->validate)
        return {};
    return m_open->validate(text);
}

Completion<QVariant> DialogService::show(const QString &type, QVariantMap view, PromptValidator validate)
{
    // Only one dialog exists at a time, so the one being replaced is answered as cancelled before
    // it is overwritten.
    if (m_open)
        m_open->answer.complete(cancelled(m_open->type));
    view[QStringLiteral("type")] = type;
    m_open = Open{type, std::move(view), std::move(validate), {}};
    emit currentChanged();
    return m_open->answer;
}
