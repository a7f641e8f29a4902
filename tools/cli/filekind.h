#pragma once

#include <QByteArray>
#include <QString>

// The kind a measurement file is read as when the command line does not say: .scan
// files are A-scans ("a"), a file whose first field says B-Scan (in any case) is a
// B-scan ("b"), anything else a points file ("metr").
QString guessKind(const QString &path, const QByteArray &bytes);
