// SPDX-License-Identifier: MIT
#include "nativedialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>

namespace {

const QString kFolderKind = QStringLiteral("folder");
const QString kOpenKind = QStringLiteral("open");

// Runs the dialog on the GUI thread and turns an empty answer, a cancelled dialog, into no value.
// From another thread the call is queued on the application object and the caller blocks until it
// has run, which is what lets `chosen` be captured by reference.
std::optional<QString> onGuiThread(const std::function<QString()> &showDialog)
{
    QString chosen;
    if (QThread::currentThread() == qApp->thread())
        chosen = showDialog();
    else
        QMetaObject::invokeMethod(qApp, [&] { chosen = showDialog(); }, Qt::BlockingQueuedConnection);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace

NativeDialogs::NativeDialogs(KeyValueStore *settings)
    : m_folders(settings)
{
}

std::optional<QString> NativeDialogs::pickFolder(const QString &title)
{
    return onGuiThread([&] {
        const QString chosen = QFileDialog::getExistingDirectory(nullptr, title, m_folders.startFor(kFolderKind));
        if (!chosen.isEmpty())
            m_folders.remember(kFolderKind, chosen);
        return chosen;
    });
}

std::optional<QString> NativeDialogs::pickSaveFile(const QString &suggestedName)
{
    // The start folder is looked up and remembered under a kind that DialogFolders chooses from
    // the suggested name.
    const QString kind = DialogFolders::kindOfSave(suggestedName);
    return onGuiThread([&] {
        // The suggested name is joined onto the start folder, so the dialog opens there with that
        // name filled in.
        const QString start = QDir(m_folders.startFor(kind)).filePath(suggestedName);
        const QString chosen = QFileDialog::getSaveFileName(nullptr, QString(), start);
        if (!chosen.isEmpty())
            m_folders.remember(kind, QFileInfo(chosen).absolutePath());
        return chosen;
    });
}

std::optional<QString> NativeDialogs::pickOpenFile(const QString &title, const QString &filter)
{
    return onGuiThread([&] {
        const QString chosen = QFileDialog::getOpenFileName(nullptr, title, m_folders.startFor(kOpenKind), filter);
        if (!chosen.isEmpty())
            m_folders.remember(kOpenKind, QFileInfo(chosen).absolutePath());
        return chosen;
    });
}
