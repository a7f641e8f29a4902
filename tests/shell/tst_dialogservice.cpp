// SPDX-License-Identifier: MIT
#include "dialogservice.h"
#include "taskoutcome.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A dialog request being awaited as a caller would; the outcome outlives a test
// that fails before the answer arrives.
template<typename T>
struct Asking
{
    // outcome is declared before watching, so it is initialised first and keep receives a live
    // shared pointer when the task starts here.
    explicit Asking(QCoro::Task<T> task)
        : watching(keep(outcome, std::move(task)))
    {
    }

    // Takes the outcome by value, so the coroutine frame holds its own reference and the result
    // still lands in a live TaskOutcome if the Asking is gone.
    static QCoro::Task<> keep(std::shared_ptr<TaskOutcome<T>> outcome, QCoro::Task<T> task)
    {
        co_await outcome->watch(std::move(task));
    }

    // Spins the event loop with qWaitFor until the task has finished, within its default timeout,
    // and aborts the run rather than return a default answer.
    T answer()
    {
        if (!QTest::qWaitFor([this] { return outcome->done; }))
            qFatal("dialog answer never arrived");
        return outcome->take();
    }

    std::shared_ptr<TaskOutcome<T>> outcome = std::make_shared<TaskOutcome<T>>();
    QCoro::Task<> watching;
};

// Empty when no dialog is open or the field is absent, since a null current gives an empty map.
QString field(const DialogService &dialogs, const char *name)
{
    return dialogs.current().toMap().value(QLatin1String(name)).toString();
}

} // namespace

// Each test closes the dialog as the view would, with an answer of any variant type, and reads the
// task's result through Asking.
class TestDialogService : public QObject
{
    Q_OBJECT

private slots:
    // Only a boolean true confirms; the text "true", the number 1, null and no value all count as
    // no.
    void confirmIsYesOnlyForExactlyTrue_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("number 1") << QVariant(1) << false;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << false;
        QTest::newRow("nothing") << QVariant() << false;
    }

    void confirmIsYesOnlyForExactlyTrue()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, expected);
        DialogService dialogs;
        Asking<bool> asking(dialogs.confirm({.title = QStringLiteral("Delete?"), .text = {}, .ok = QStringLiteral("Delete")}));
        // close returns true because there was a dialog open to answer.
        QVERIFY(dialogs.close(answer));
        QCOMPARE(asking.answer(), expected);
        QVERIFY(!dialogs.isOpen());
        QVERIFY(dialogs.current().isNull());
    }

    void promptAnswersTrimmedTextOrNothing_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QVariant>("expected"); // a text, or null for cancelled
        const auto none = QVariant::fromValue(nullptr);
        // Answers are trimmed: "  Bridge 4 \t" gives "Bridge 4"; inner spaces stay.
        QTest::newRow("trimmed") << QVariant(QStringLiteral("  Bridge 4 \t")) << true << QVariant(QStringLiteral("Bridge 4"));
        QTest::newRow("inner spaces kept") << QVariant(QStringLiteral("a  b")) << true << QVariant(QStringLiteral("a  b"));
        // Any answer that is not text closes the prompt as cancelled.
        QTest::newRow("null cancels") << none << true << none;
        QTest::newRow("false cancels") << QVariant(false) << true << none;
        QTest::newRow("number cancels") << QVariant(7) << true << none;
        // Blank text and text the validator refuses leave the prompt open, and close returns
        // false.
        QTest::newRow("spaces only refused") << QVariant(QStringLiteral("   ")) << false << none;
        QTest::newRow("empty refused") << QVariant(QString()) << false << none;
        // " bad " trims to "bad", which the validator answers with "No".
        QTest::newRow("rejected by validator") << QVariant(QStringLiteral(" bad ")) << false << none;
    }

    void promptAnswersTrimmedTextOrNothing()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, closes);
        QFETCH(QVariant, expected);
        DialogService dialogs;
        // The validator sees untrimmed text and trims it itself.
        PromptRequest request{.title = QStringLiteral("New project"), .text = {}, .ok = QStringLiteral("Create"),
            .danger = false, .value = QStringLiteral("P1"),
            .validate = [](const QString &text) { return text.trimmed() == QLatin1String("bad") ? QStringLiteral("No") : QString(); }};
        Asking<std::optional<QString>> asking(dialogs.prompt(std::move(request)));
        QCOMPARE(dialogs.close(answer), closes);
        // A refused answer leaves the prompt open, so it is cancelled with null to let the task
        // finish.
        if (!closes) {
            QVERIFY(dialogs.isOpen());
            QVERIFY(dialogs.close(QVariant::fromValue(nullptr)));
        }
        const auto text = asking.answer();
        // A null expected value means cancelled, so the answer is empty exactly then.
        QCOMPARE(text.has_value(), !expected.isNull());
        if (text)
            QCOMPARE(*text, expected.toString());
    }

    void chooseAnswersTheId()
    {
        DialogService dialogs;
        ChooseRequest request{.title = QStringLiteral("Copy to"), .text = {}, .ok = QStringLiteral("Copy"),
            .options = {{QStringLiteral("a"), QStringLiteral("Folder A")}, {QStringLiteral("b"), QStringLiteral("Folder B")}}};
        // The answer is the chosen option's id, not its label.
        Asking<std::optional<QString>> chosen(dialogs.choose(request));
        QVERIFY(dialogs.close(QStringLiteral("b")));
        QCOMPARE(chosen.answer(), std::optional<QString>(QStringLiteral("b")));

        Asking<std::optional<QString>> cancelled(dialogs.choose(request));
        QVERIFY(dialogs.close(QVariant::fromValue(nullptr)));
        QCOMPARE(cancelled.answer(), std::nullopt);
    }

    void chooseIndexAnswersThePosition()
    {
        DialogService dialogs;
        Asking<std::optional<int>> chosen(dialogs.chooseIndex(QStringLiteral("Copy to"),
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, QStringLiteral("Copy")));
        // chooseIndex gives each label an option with an id; closing with the third one's id
        // answers its position, 2.
        const auto options = dialogs.current().toMap().value(QStringLiteral("options")).toList();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options.at(2).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("C"));
        QVERIFY(dialogs.close(options.at(2).toMap().value(QStringLiteral("id"))));
        QCOMPARE(chosen.answer(), std::optional<int>(2));

        Asking<std::optional<int>> cancelled(dialogs.chooseIndex(QStringLiteral("Copy to"), {QStringLiteral("A")}, {}));
        // An invalid QVariant cancels as null does.
        QVERIFY(dialogs.close(QVariant()));
        QCOMPARE(cancelled.answer(), std::nullopt);
    }

    void newDialogAnswersTheOpenOneAsCancelled()
    {
        DialogService dialogs;
        QSignalSpy changed(&dialogs, &DialogService::currentChanged);

        Asking<bool> confirm(dialogs.confirm({.title = QStringLiteral("First"), .text = {}, .ok = QStringLiteral("OK")}));
        Asking<std::optional<QString>> prompt(dialogs.prompt({.title = QStringLiteral("Second"), .text = {},
            .ok = QStringLiteral("OK"), .danger = false, .value = QStringLiteral("x"), .validate = {}}));
        // Opening the prompt answers the pending confirm as false, the same as cancelling.
        QCOMPARE(confirm.answer(), false);
        QCOMPARE(field(dialogs, "title"), QStringLiteral("Second"));

        Asking<std::optional<QString>> choose(dialogs.choose({.title = QStringLiteral("Third"), .text = {},
            .ok = QStringLiteral("OK"), .options = {{QStringLiteral("1"), QStringLiteral("One")}}}));
        // Each new request cancels the one before it, whatever its type.
        QCOMPARE(prompt.answer(), std::nullopt);

        Asking<bool> last(dialogs.confirm({.title = QStringLiteral("Fourth"), .text = {}, .ok = QStringLiteral("OK")}));
        QCOMPARE(choose.answer(), std::nullopt);
        QCOMPARE(field(dialogs, "title"), QStringLiteral("Fourth"));
        QCOMPARE(changed.count(), 4); // one change per request: replaced, never cleared in between

        QVERIFY(dialogs.close(true));
        QCOMPARE(last.answer(), true);
        QVERIFY(!dialogs.close(true)); // nothing open any more
    }

    void currentDescribesTheRequest()
    {
        DialogService dialogs;
        Asking<bool> confirm(dialogs.confirm({.title = QStringLiteral("Erase?"), .text = QStringLiteral("Line 1\nLine 2"),
            .ok = QStringLiteral("Erase")}));
        // current describes the request as a map, with a "type" naming its kind.
        auto view = dialogs.current().toMap();
        QCOMPARE(view.value(QStringLiteral("type")).toString(), QStringLiteral("confirm"));
        QCOMPARE(view.value(QStringLiteral("text")).toString(), QStringLiteral("Line 1\nLine 2"));
        QCOMPARE(view.value(QStringLiteral("ok")).toString(), QStringLiteral("Erase"));
        QCOMPARE(view.value(QStringLiteral("danger")).toBool(), false);

        Asking<std::optional<QString>> prompt(dialogs.prompt({.title = QStringLiteral("Name"), .text = {},
            .ok = QStringLiteral("Save"), .danger = true, .value = {},
            .validate = [](const QString &text) { return text.size() > 3 ? QStringLiteral("Too long") : QString(); }}));
        view = dialogs.current().toMap();
        QCOMPARE(view.value(QStringLiteral("type")).toString(), QStringLiteral("prompt"));
        QCOMPARE(view.value(QStringLiteral("value")).toString(), QString());
        QCOMPARE(view.value(QStringLiteral("danger")).toBool(), true);
        // hasValidator only tells the view a validator exists; validate runs it on the open
        // prompt: "abcd" has 4 characters, over 3, so it is refused.
        QCOMPARE(view.value(QStringLiteral("hasValidator")).toBool(), true);
        QCOMPARE(dialogs.validate(QStringLiteral("abcd")), QStringLiteral("Too long"));
        QCOMPARE(dialogs.validate(QStringLiteral("abc")), QString());
        QVERIFY(dialogs.close(QVariant()));
        QCOMPARE(dialogs.validate(QStringLiteral("abcd")), QString()); // no prompt open
    }

    void destroyedServiceCancelsTheOpenDialog()
    {
        auto dialogs = std::make_unique<DialogService>();
        Asking<bool> confirm(dialogs->confirm({.title = QStringLiteral("?"), .text = {}, .ok = QStringLiteral("OK")}));
        // Destroying the service with a dialog open answers it as cancelled: false for a confirm.
        dialogs.reset();
        QCOMPARE(confirm.answer(), false);
    }
};

QTEST_GUILESS_MAIN(TestDialogService)

#include "tst_dialogservice.moc"
