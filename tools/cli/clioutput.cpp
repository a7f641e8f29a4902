// SPDX-License-Identifier: MIT
#include "clioutput.h"

#include "ascan.h"
#include "bscan.h"
#include "clitext.h"
#include "format.h"
#include "localization.h"
#include "pointsfile.h"
#include "pointsprintout.h"
#include "settingkeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <cstdio>
#include <unistd.h>

namespace {

// Compact JSON keeps a whole value on one line, so each call yields one line per record. Arrays
// stay arrays and anything else is printed as an object.
void printJson(const QJsonValue &value, std::FILE *stream = stdout)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    printLine(QString::fromUtf8(document.toJson(QJsonDocument::Compact)), stream);
}

// The properties of a record that hold something: absent fields, empty texts and
// unset numbers are left out.
QJsonObject gadgetObject(const QMetaObject &meta, const void *gadget)
{
    QJsonObject object;
    // Starting at propertyOffset skips properties inherited from base classes, so only the
    // gadget's own fields appear.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QVariant value = property.readOnGadget(gadget);
        if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            continue;
        // Values go through variantJson so that nested gadgets and lists of them expand into
        // objects rather than opaque variants.
        object.insert(QString::fromLatin1(property.name()), CliOutput::variantJson(value));
    }
    return object;
}

// Whether `version` suits the gauge, as far as the gauge tells its bootloader and board.
FirmwareCompat gaugeCompat(const FirmwareVersion &version, const DeviceIdentity &gauge)
{
    // An empty boot or hardware version from the gauge is passed on as nullopt rather than as
    // empty text.
    const auto known = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    return checkCompat(version, known(gauge.bootVersion), known(gauge.hwVersion));
}

template<typename Gadget>
QJsonObject gadgetJson(const Gadget &gadget)
{
    return gadgetObject(Gadget::staticMetaObject, &gadget);
}

// Rows of cells in left-aligned columns two spaces apart; the last column is not padded.
void printTable(const QList<QStringList> &rows)
{
    // The column count follows the longest row, so rows of different lengths are allowed; each
    // width is the widest cell in that column.
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        printLine(line);
    }
}

// The header fields of a parse result: every property but the lists.
QJsonObject headerFields(QJsonObject object)
{
    // The list properties are removed so that printFields shows only the scalar header; the
    // callers print the lists as a table instead.
    for (const char *list : {"records", "values", "points", "warnings"})
        object.remove(QLatin1String(list));
    return object;
}

void printWarnings(const QList<ParseWarning> &warnings, std::FILE *stream = stdout)
{
    for (const ParseWarning &warning : warnings)
        printLine(warning.text.isEmpty() ? warning.label() : warning.label() + QStringLiteral("  ") + warning.text, stream);
}

QString millimetres(qint64 hundredths)
{
    char text[32];
    // formatMillimetres writes into the buffer and returns the end of what it wrote, so the
    // difference is the text's length in bytes.
    return QString::fromUtf8(text, formatMillimetres(text, hundredths) - text);
}

// "/" stands for the root, whose files belong to no project.
QString projectName(const QString &name)
{
    // Reverses projectOperand: the empty name of the root is shown as "/".
    return name.isEmpty() ? QStringLiteral("/") : name;
}

QString paramsText(const LiveParams &params)
{
    return QStringLiteral("v=%1 p=%2 e=%3").arg(params.v).arg(params.p).arg(params.e);
}

} // namespace

void CliOutput::ports(const QList<DeviceCandidate> &candidates) const
{
    if (m_json) {
        QJsonArray list;
        for (const DeviceCandidate &candidate : candidates) {
            // Both "detail" here and the text detail below are added only when the candidate has
            // one.
            QJsonObject entry{{"id", candidate.id}, {"label", candidate.label}, {"likely", candidate.likely}};
            if (candidate.detail)
                entry.insert("detail", *candidate.detail);
            list.append(entry);
        }
        printJson(list);
        return;
    }
    for (const DeviceCandidate &candidate : candidates) {
        // A '*' in the first column marks a likely gauge; other rows get a space so the labels
        // stay aligned.
        const QString mark = candidate.likely ? QStringLiteral("*") : QStringLiteral(" ");
        const QString detail = candidate.detail ? QStringLiteral("  ") + *candidate.detail : QString();
        printLine(mark + QStringLiteral("  ") + candidate.label + detail);
    }
}

void CliOutput::device(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info) const
{
    // The identity object is built once and serves both modes, so text output shows the same field
    // names as the JSON.
    QJsonObject object = identityJson(identity);
    if (m_json) {
        if (info)
            object.insert("info", infoJson(*info));
        printJson(object);
        return;
    }
    printFields(object);
    // In text the info fields follow a translated heading, indented two spaces below the identity
    // fields.
    if (info) {
        printLine(translate(QStringLiteral("cli.info")));
        printFields(infoJson(*info), QStringLiteral("  "));
    }
}

void CliOutput::live(const LiveEvent &event) const
{
    if (m_json) {
        printJson(liveJson(event));
        return;
    }
    switch (event.kind) {
    case LiveEvent::Kind::Value:
        // raw is in hundredths of a millimetre, so raw 1234 prints as "12.34". Parameters and
        // sequence number are appended only when the event has them.
        printLine(formatFixed(event.raw / 100.0, 2) + QLatin1Char(' ') + translate(QStringLiteral("cli.mm"))
                  + (event.params ? QStringLiteral("  ") + paramsText(*event.params) : QString())
                  + (event.seq ? QStringLiteral("  seq=%1").arg(*event.seq) : QString()));
        break;
    case LiveEvent::Kind::NoContact:
        printLine(translate(QStringLiteral("cli.noContact")));
        break;
    case LiveEvent::Kind::Cfg:
        printLine(translate(QStringLiteral("cli.params")) + QLatin1Char(' ') + (event.params ? paramsText(*event.params) : QString()));
        break;
    }
}

void CliOutput::liveSummary(const std::optional<StatsSnapshot> &stats, const QString &recordFile, qint64 recordSize) const
{
    // With no statistics, a default snapshot stands in so that n can still be printed.
    const StatsSnapshot shown = stats.value_or(StatsSnapshot());
    if (m_json) {
        QJsonObject statsMm{{"n", shown.n}};
        if (stats) {
            // min, max, mean and sd appear only when statistics exist. Each is divided by 100 to
            // turn hundredths into millimetres.
            for (const auto &[name, raw] : {std::pair{"min", shown.min}, {"max", shown.max}, {"mean", shown.mean}, {"sd", shown.sd}})
                statsMm.insert(QLatin1String(name), raw / 100);
        }
        QJsonObject object{{"stats", statsMm}};
        if (!recordFile.isEmpty()) {
            object.insert("file", recordFile);
            object.insert("size", recordSize);
        }
        // The summary goes to standard error, so standard output keeps only the per-event lines.
        printJson(object, stderr);
        return;
    }
    // Without statistics each value prints as an em dash; sd gets three decimals and the others
    // two.
    const auto mm = [&stats](double raw, int decimals) { return stats ? formatFixed(raw / 100, decimals) : QStringLiteral("\u2014"); };
    printLine(translate(QStringLiteral("cli.liveStats"), {{QStringLiteral("n"), shown.n},
                                                          {QStringLiteral("min"), mm(shown.min, 2)},
                                                          {QStringLiteral("max"), mm(shown.max, 2)},
                                                          {QStringLiteral("mean"), mm(shown.mean, 2)},
                                                          {QStringLiteral("sd"), mm(shown.sd, 3)}}),
              stderr);
    if (!recordFile.isEmpty())
        printLine(translate(QStringLiteral("cli.saved"), {{QStringLiteral("file"), recordFile}, {QStringLiteral("size"), recordSize}}), stderr);
}

QJsonObject CliOutput::identityJson(const DeviceIdentity &identity)
{
    return gadgetJson(identity);
}

QJsonObject CliOutput::infoJson(const DeviceInfo &info)
{
    return gadgetJson(info);
}

QJsonObject CliOutput::liveJson(const LiveEvent &event)
{
    // The array is indexed by the enum's value, so its order must follow the order of
    // LiveEvent::Kind.
    static const char *const kinds[] = {"value", "noContact", "cfg"};
    QJsonObject object{{"type", QString::fromLatin1(kinds[int(event.kind)])}};
    // Only a Value event carries a reading; the other kinds get just type, plus params and seq
    // when present.
    if (event.kind == LiveEvent::Kind::Value)
        object.insert("raw", event.raw);
    if (event.params)
        object.insert("params", QJsonObject{{"v", event.params->v}, {"p", event.params->p}, {"e", event.params->e}});
    if (event.seq)
        object.insert("seq", *event.seq);
    return object;
}

QJsonValue CliOutput::variantJson(const QVariant &value)
{
    // Lists are converted item by item, so that gadgets inside them also become objects.
    if (value.typeId() == QMetaType::QVariantList) {
        QJsonArray list;
        for (const QVariant &item : value.toList())
            list.append(variantJson(item));
        return list;
    }
    const QMetaType type = value.metaType();
    // A type is treated as a gadget only when it has both the flag and a meta-object; everything
    // else goes to QJsonValue::fromVariant.
    if (type.flags().testFlag(QMetaType::IsGadget) && type.metaObject())
        return gadgetObject(*type.metaObject(), value.constData());
    return QJsonValue::fromVariant(value);
}

void CliOutput::points(QByteArrayView bytes) const
{
    // The json flag is handed down, so the one reading pass prints in the chosen form.
    printPoints(bytes, m_json);
}

void CliOutput::ascan(const AScan &scan) const
{
    if (m_json) {
        printJson(gadgetJson(scan));
        return;
    }
    // Text output prints header lines, then a point table, then the warnings, all on standard
    // output, unlike the static warnings().
    printFields(headerFields(gadgetJson(scan)));
    QList<QStringList> rows{{"thickness", "level", "marker"}};
    for (const AScanPoint &point : scan.points)
        rows.append({millimetres(point.thickness), QString::number(point.level), QString::number(point.marker)});
    printTable(rows);
    printWarnings(scan.warnings);
}

void CliOutput::bscan(const BScan &scan) const
{
    if (m_json) {
        printJson(gadgetJson(scan));
        return;
    }
    printFields(headerFields(gadgetJson(scan)));
    QList<QStringList> rows{{"#", "thickness"}};
    for (qsizetype i = 0; i < scan.values.size(); ++i)
        rows.append({QString::number(i + 1), millimetres(scan.values[i])});
    printTable(rows);
    printWarnings(scan.warnings);
}

void CliOutput::projects(const QList<ProjectEntry> &projects) const
{
    if (m_json) {
        QJsonArray list;
        for (const ProjectEntry &project : projects) {
            list.append(QJsonObject{{"name", project.name}, {"metr", project.metr}, {"a", project.a},
                                    {"b", project.b}, {"current", project.current}});
        }
        printJson(list);
        return;
    }
    QList<QStringList> rows{{" ", "name", "metr", "a", "b"}};
    for (const ProjectEntry &project : projects) {
        // The current project is marked with '*', and the root is shown as "/" instead of an empty
        // cell.
        rows.append({project.current ? QStringLiteral("*") : QStringLiteral(" "), projectName(project.name),
                     QString::number(project.metr), QString::number(project.a), QString::number(project.b)});
    }
    printTable(rows);
}

void CliOutput::files(const QList<std::pair<QString, FileEntry>> &files, bool showKind) const
{
    if (m_json) {
        QJsonArray list;
        for (const auto &[kind, file] : files) {
            // Optional fields are left out of the JSON when absent; in text they become empty
            // cells.
            QJsonObject entry{{"name", file.name}, {"size", file.size}};
            if (showKind)
                entry.insert("kind", kind);
            if (file.mtime)
                entry.insert("mtime", *file.mtime);
            if (file.records)
                entry.insert("records", *file.records);
            if (file.active)
                entry.insert("active", *file.active);
            list.append(entry);
        }
        printJson(list);
        return;
    }
    QList<QStringList> rows{{" ", "kind", "name", "size", "records", "mtime"}};
    for (const auto &[kind, file] : files) {
        // An unknown active state is shown the same as not active.
        rows.append({file.active.value_or(false) ? QStringLiteral("*") : QStringLiteral(" "), kind, file.name,
                     QString::number(file.size), file.records ? QString::number(*file.records) : QString(),
                     file.mtime.value_or(QString())});
    }
    // The kind column is removed after the rows are built, header included, so every row loses the
    // same cell.
    if (!showKind) {
        for (QStringList &row : rows)
            row.removeAt(1);
    }
    printTable(rows);
}

void CliOutput::record(const QJsonObject &object) const
{
    if (m_json)
        printJson(object);
    else
        printFields(object);
}

void CliOutput::speeds(const QVariantList &speeds) const
{
    if (m_json) {
        QJsonArray list;
        for (const QVariant &entry : speeds)
            list.append(speedJson(entry.toMap()));
        printJson(list);
        return;
    }
    QList<QStringList> rows{{" ", "id", "cat", "v", "name"}};
    for (const QVariant &entry : speeds) {
        const QVariantMap row = entry.toMap();
        rows.append({row.value(QStringLiteral("current")).toBool() ? QStringLiteral("*") : QStringLiteral(" "),
                     row.value(QStringLiteral("id")).toString(), row.value(QStringLiteral("cat")).toString(),
                     row.value(QStringLiteral("v")).toString(), row.value(QStringLiteral("name")).toString()});
    }
    printTable(rows);
}

QJsonObject CliOutput::speedJson(const QVariantMap &speed)
{
    // The id is written again as an integer, so a map holding it as text, such as "7", still gives
    // 7 in the JSON.
    QJsonObject object = QJsonObject::fromVariantMap(speed);
    if (speed.contains(QStringLiteral("id")))
        object.insert("id", speed.value(QStringLiteral("id")).toLongLong());
    return object;
}

void CliOutput::probes(const QVariantList &probes, const QVariantList &templates) const
{
    if (m_json) {
        // JSON puts both lists in one object; the text form below prints them as two tables.
        printJson(QJsonObject{{"probes", QJsonArray::fromVariantList(probes)}, {"templates", QJsonArray::fromVariantList(templates)}});
        return;
    }
    QList<QStringList> rows{{" ", "idx", "type", "sn", "level", "name"}};
    for (const QVariant &entry : probes) {
        const QVariantMap row = entry.toMap();
        rows.append({row.value(QStringLiteral("current")).toBool() ? QStringLiteral("*") : QStringLiteral(" "),
                     row.value(QStringLiteral("idx")).toString(), row.value(QStringLiteral("type")).toString(),
                     row.value(QStringLiteral("sn")).toString(), row.value(QStringLiteral("level")).toString(),
                     row.value(QStringLiteral("name")).toString()});
    }
    printTable(rows);
    // An empty line separates the probe table from the template table.
    printLine(QString());
    QList<QStringList> kinds{{"type", "ee", "template"}};
    for (const QVariant &entry : templates) {
        const QVariantMap row = entry.toMap();
        // ee is shown as 1 or 0.
        kinds.append({row.value(QStringLiteral("type")).toString(), row.value(QStringLiteral("ee")).toBool() ? QStringLiteral("1") : QStringLiteral("0"),
                      row.value(QStringLiteral("name")).toString()});
    }
    printTable(kinds);
}

void CliOutput::settings(const QVariantMap &settings) const
{
    if (m_json) {
        printJson(QJsonObject::fromVariantMap(settings));
        return;
    }
    // Text follows the key table's order and shows only keys listed there, padded to 12; JSON
    // carries every entry in the map.
    for (const SettingKey &row : settingKeys()) {
        if (settings.contains(row.key))
            printLine(row.key.leftJustified(12) + settings.value(row.key).toString());
    }
}

void CliOutput::result(const QJsonObject &object, const QString &text) const
{
    if (m_json) {
        printJson(object);
        return;
    }
    // Each line of the text is printed separately, empty ones included.
    for (const QString &line : text.split(QLatin1Char('\n')))
        printLine(line);
}

void CliOutput::firmwareVersions(const FirmwareManifest &manifest, const std::optional<DeviceIdentity> &gauge) const
{
    // Current and newer only against a version the gauge runs.
    const bool running = gauge && !gauge->isBootloader() && !gauge->fwVersion.isEmpty();
    QJsonArray versions;
    QList<QStringList> rows{{"version", "date", "size", " ", "notes"}};
    for (const FirmwareVersion &version : manifest.versions) {
        QJsonObject object = version.toJson();
        QStringList tags;
        if (gauge) {
            // Without a running firmware, order is -1, so no version is marked current or newer.
            // Otherwise only the sign of the comparison is used.
            const int order = running ? compareVersions(version.version, gauge->fwVersion) : -1;
            const FirmwareCompat compat = gaugeCompat(version, *gauge);
            object.insert("current", running && order == 0);
            object.insert("newer", order > 0);
            object.insert("bootOk", compat.bootOk);
            object.insert("hwOk", compat.hwOk);
            if (running && order == 0)
                tags.append(translate(QStringLiteral("fwsrv.current")));
            if (order > 0)
                tags.append(translate(QStringLiteral("fwsrv.newer")));
        }
        versions.append(object);
        const QString note = notesText(version, getLocale()).value_or(QString());
        // The date is cut to its first 10 characters. Notes and warnings are joined and then
        // trimmed, so a missing one leaves no stray space.
        rows.append({version.version, version.date.left(10), formatSize(version.size), tags.join(QLatin1Char(',')),
                     QStringList{note, compatWarnings(version, gauge)}.join(QLatin1Char(' ')).trimmed()});
    }
    // Both forms are built in the loop above; only the choice of which to print is made here.
    if (m_json) {
        printJson(QJsonObject{{"device", manifest.device}, {"versions", versions}});
        return;
    }
    printTable(rows);
}

QString CliOutput::compatWarnings(const FirmwareVersion &version, const std::optional<DeviceIdentity> &gauge)
{
    if (!gauge)
        return QString();
    // The same check as the bootOk and hwOk fields, each failure adding one translated sentence.
    const FirmwareCompat compat = gaugeCompat(version, *gauge);
    QStringList warnings;
    if (!compat.bootOk)
        warnings.append(translate(QStringLiteral("fwsrv.oldBoot"), {{QStringLiteral("min"), version.minBoot}}));
    if (!compat.hwOk)
        warnings.append(translate(QStringLiteral("fwsrv.otherHw"), {{QStringLiteral("hw"), version.hw.join(QStringLiteral(", "))}}));
    return warnings.join(QLatin1Char(' '));
}

void CliOutput::prompt(const QString &text)
{
    // No newline is written, so the answer is typed on the same line; the flush makes the question
    // visible before input is read.
    std::fputs(qUtf8Printable(text), stderr);
    std::fflush(stderr);
}

void CliOutput::warnings(const QList<ParseWarning> &warnings)
{
    // Sent to standard error so that parsed data on standard output is not mixed with warnings.
    printWarnings(warnings, stderr);
}

void CliOutput::progress(const QString &text, bool last)
{
    // When standard error is not a terminal nothing is written, which keeps redirected output free
    // of control codes.
    if (!::isatty(STDERR_FILENO))
        return;
    // The carriage return and erase-line sequence let each call overwrite the previous one. With
    // last set, a newline ends the line so later output starts on a fresh line.
    std::fputs(qUtf8Printable(QStringLiteral("\r\033[K") + text + (last ? QStringLiteral("\n") : QString())), stderr);
    std::fflush(stderr);
}
