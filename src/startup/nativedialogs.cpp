#include "nativedialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QThread>

namespace {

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

std::optional<QString> NativeDialogs::pickFolder(const QString &title)
{
    return onGuiThread([&] { return QFileDialog::getExistingDirectory(nullptr, title); });
}

std::optional<QString> NativeDialogs::pickSaveFile(const QString &suggestedName)
{
    return onGuiThread([&] { return QFileDialog::getSaveFileName(nullptr, QString(), suggestedName); });
}
