// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Carries the settings and the picked folders' list over from the program's previous
// application id, whose folders sit beside the current ones under the same XDG roots.
class AppIdMigration
{
public:
    // Copies each file the current id has not got yet from the previous id's folder;
    // the old files stay for an older version. Answers the files copied.
    static QStringList run(const QString &previousId);
};
