// SPDX-License-Identifier: MIT
#include "keyvaluestore.h"
#include "nativedialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers the next file dialog: notes the folder it opened in, then chooses
// `file` (a path) or cancels when it is empty.
void answerNextDialog(QString *openedIn, const QString &file)
{
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return answerNextDialog(openedIn, file);
        *openedIn = dialog->directory().absolutePath();
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, public as QDialog's
        }
    });
}

} // namespace

// The real dialogs, drawn by Qt itself: where each opens.
class TestNativeDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        QDir().mkpath(m_home.filePath(QStringLiteral("Documents")));
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    // Not the working folder: the documents folder, then the last folder of each kind.
    void saveDialogsOpenInTheLastFolderOfTheirKind()
    {
        KeyValueStore settings(m_home.filePath(QStringLiteral("settings.ini")));
        NativeDialogs dialogs(&settings);
        const QString documents = m_home.filePath(QStringLiteral("Documents"));
        const QString reports = m_home.filePath(QStringLiteral("reports"));
        QDir().mkpath(reports);
        QString openedIn;

        answerNextDialog(&openedIn, reports + QStringLiteral("/line 7.xlsx"));
        QCOMPARE(dialogs.pickSaveFile(QStringLiteral("Line 7.xlsx")).value_or(QString()), reports + QStringLiteral("/line 7.xlsx"));
        QCOMPARE(openedIn, documents);

        answerNextDialog(&openedIn, QString());
        QVERIFY(!dialogs.pickSaveFile(QStringLiteral("0003.XLSX")));
        QCOMPARE(openedIn, reports);
        answerNextDialog(&openedIn, QString());
        dialogs.pickSaveFile(QStringLiteral("0003.csv"));
        QCOMPARE(openedIn, documents);

        // Remembered in the settings, for the next run; a folder since removed is not offered.
        NativeDialogs nextRun(&settings);
        answerNextDialog(&openedIn, QString());
        nextRun.pickSaveFile(QStringLiteral("live.xlsx"));
        QCOMPARE(openedIn, reports);
        QDir(reports).removeRecursively();
        answerNextDialog(&openedIn, QString());
        nextRun.pickSaveFile(QStringLiteral("live.xlsx"));
        QCOMPARE(openedIn, documents);
    }

    void openAndFolderDialogsStartInTheDocumentsFolder()
    {
        NativeDialogs dialogs(nullptr);
        QString openedIn;
        answerNextDialog(&openedIn, QString());
        QVERIFY(!dialogs.pickFolder(QString()));
        QCOMPARE(openedIn, m_home.filePath(QStringLiteral("Documents")));
        answerNextDialog(&openedIn, QString());
        QVERIFY(!dialogs.pickOpenFile(QStringLiteral("Choose file…"), QStringLiteral("Firmware images (*.fwud)")));
        QCOMPARE(openedIn, m_home.filePath(QStringLiteral("Documents")));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestNativeDialogs)
#include "tst_nativedialogs.moc"
