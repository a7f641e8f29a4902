// SPDX-License-Identifier: MIT
#include "dialogfolders.h"

#include "keyvaluestore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString keyOf(const QString &kind)
{
    return QStringLiteral("vlm.dialogDir.") + kind;
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location can be empty or missing on some systems; home is the fallback then.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

DialogFolders::DialogFolders(KeyValueStore *settings)
    : m_settings(settings)
{
}

QString DialogFolders::kindOfSave(const QString &fileName)
{
    // Takes the text after the last dot, so "Report.Data.XLSX" gives "xlsx". A name without a dot
    // gives an empty kind.
    return QFileInfo(fileName).suffix().toLower();
}

QString DialogFolders::startFor(const QString &kind) const
{
    const std::optional<QString> remembered = m_settings ? m_settings->read(keyOf(kind)) : std::nullopt;
    // Checked on every call, so a folder removed since it was remembered falls back to the
    // documents folder.
    if (remembered && QFileInfo(*remembered).isDir())
        return *remembered;
    return documentsFolder();
}

void DialogFolders::remember(const QString &kind, const QString &folder)
{
    if (m_settings)
        m_settings->write(keyOf(kind), folder);
}
