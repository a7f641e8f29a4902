// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Where the sample data leaves the gauge's selection.
struct SimSeedSelection
{
    QString project;    // the current project
    QString activeFile; // its active points file
};

// Fills a storage folder that has no project yet with sample data written by the
// gauge `serial`: several projects, points files from a few to tens of thousands
// of records, A-scans with echoes and markers, B-scans (one in the old hundredths
// form). The same seed gives the same bytes and file times.
SimSeedSelection simSeedStorage(const QString &root, quint32 seed, const QString &serial);
