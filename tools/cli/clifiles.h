// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Files named on the command line.

// The kind a file is read as when --kind does not say: .scan files are A-scans,
// a file whose first field says B-Scan (in any case) is a B-scan, else points.
QString guessKind(const QString &path, const QByteArray &bytes);

// The file's bytes; fails with the reason in the interface language.
QByteArray readWholeFile(const QByteArray &nativePath, const QString &path);

// "/" on the command line is the root, whose files belong to no project.
QString projectOperand(const QString &operand);
