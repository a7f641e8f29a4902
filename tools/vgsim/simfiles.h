// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The gauge's own writers and tools for its stored files: points files, A-scans
// and B-scans, their names and the folder layout. Written for the virtual gauge
// alone, apart from the program's readers of the same formats.

inline constexpr auto simAScanFolder = "a-scan";
inline constexpr auto simBScanFolder = "b-scan";

// One measurement line of a points file.
struct SimPointsRecord
{
    QDateTime when;
    int thickness = 0; // hundredths of a millimetre; 0 is a saved reading without a value
    int speed = 0;     // m/s
    int mode = 0;
    int probe = 0;
};

// "SerialId;01234" and CR LF: the first line of every points file.
QByteArray simPointsHeader(const QString &serial);
// Appends "24.05.17;10:20:30;12.34;5920;0;2" and CR LF.
void simAppendPointsLine(QByteArray &bytes, const SimPointsRecord &record);

// Millimetres with two decimals ("12.05").
QByteArray simMillimetres(int hundredths);
// The hundredths form of firmware 1.06.2 and older: no leading zero in the fraction ("12.5" for 12.05 mm).
QByteArray simLegacyMillimetres(int hundredths);

// One peak of an A-scan.
struct SimAScanPeak
{
    quint32 depth = 0; // hundredths of a millimetre
    quint16 level = 0; // dB
    quint8 marker = 0; // 0 plain peak, n the n-th echo
};

struct SimAScan
{
    quint32 serial = 0;
    QDateTime when;
    quint16 thickness = 0;
    quint16 speed = 0;
    quint8 mode = 0;
    quint8 probe = 0;
    quint8 threshold = 0;
    QList<SimAScanPeak> peaks; // at most 60 are written
};

inline constexpr int simAScanSize = 504;
inline constexpr int simAScanSlots = 60;
inline constexpr quint32 simAScanMarker = 0xA5CA0001u;

// The 504-byte little-endian A-scan file.
QByteArray simAScanBytes(const SimAScan &scan);

struct SimBScan
{
    QDateTime when;
    QString serial;
    int speed = 0;
    int mode = 0;
    int probe = 0;
    QList<int> values; // hundredths of a millimetre; 0 for a position without a reading
    bool legacy = false; // write the values in the old hundredths form
};

// "B-Scan;YY.MM.DD;hh:mm:ss;serial;speed;mode;probe" and one value a line, CR LF.
QByteArray simBScanBytes(const SimBScan &scan);

// "YYMMDDhhmmss" and the extension: the name the gauge gives a new scan.
QString simScanFileName(const QDateTime &when, const QString &extension);

// Records of a points file: lines after the header (empty and bad lines included).
qint64 simCountRecords(const QByteArray &bytes);
// The file without the line of record `index` (0 is the first line after the
// header); every other byte stays. Nothing when there is no such record.
std::optional<QByteArray> simRemoveRecord(const QByteArray &bytes, qint64 index);

// The problem with a project or file name, as the gauge reports it: "empty",
// "too_long", "bad_char", "leading_dot", "trailing" or "reserved"; nothing when valid.
std::optional<QString> simNameProblem(const QString &name, bool project);
// Names are compared without regard to case, as on the gauge's FAT drive.
bool simSameName(const QString &a, const QString &b);
// A root folder that holds a project (not a section, hidden or system folder).
bool simIsProjectFolder(const QString &name);
QString simWithCsvExtension(const QString &name);
// The next free number for "0001"-style names with `suffix` among `names`.
int simNextFreeNumber(const QStringList &names, const QString &suffix);
QString simNumberedName(int number, const QString &suffix);
// Writes (creates or replaces) a file and gives it the modification time `modified`.
bool simWriteFile(const QString &path, const QByteArray &bytes, const QDateTime &modified);

// Orders names as the gauge lists them: case-insensitive, numbers by value.
void simSortNames(QStringList &names);
