// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

class HostCommands;

// The two ways every export reaches the disk, through the host's save dialog
// and export folder commands. A cancelled dialog is not a failure; a refused
// host command fails with its error text.

// One file the user names in the save dialog (which filters by the name's
// extension): the path written, nothing when cancelled.
QCoro::Task<std::optional<QString>> saveBytes(HostCommands &commands, QString suggestedName, QByteArray bytes);

// Opens a folder saved or exported into in the desktop's file manager.
QCoro::Task<> showFolder(HostCommands &commands, QString folder);

// A folder the user picked once, to write many files into.
class ExportFolder
{
public:
    ExportFolder(HostCommands &commands, QString path);

    // The folder's path, for messages.
    QString label() const { return m_path; }
    // Creates or replaces the file `name` in the folder.
    QCoro::Task<> write(QString name, QByteArray bytes);

private:
    HostCommands *m_commands;
    QString m_path;
};

// Nothing when the user cancelled.
QCoro::Task<std::optional<ExportFolder>> pickExportFolder(HostCommands &commands);
