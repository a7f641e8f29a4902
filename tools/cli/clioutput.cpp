#include "clioutput.h"

#include "ascan.h"
#include "bscan.h"
#include "format.h"
#include "localization.h"
#include "pointsfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <cstdio>
#include <unistd.h>

namespace {

void printLine(const QString &line)
{
    std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void printJson(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    printLine(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

// The properties of a record that hold something: absent fields, empty texts and
// unset numbers are left out.
QJsonObject gadgetObject(const QMetaObject &meta, const void *gadget)
{
    QJsonObject object;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QVariant value = property.readOnGadget(gadget);
        if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            continue;
        object.insert(QString::fromLatin1(property.name()), CliOutput::variantJson(value));
    }
    return object;
}

template<typename Gadget>
QJsonObject gadgetJson(const Gadget &gadget)
{
    return gadgetObject(Gadget::staticMetaObject, &gadget);
}

// Rows of cells in left-aligned columns two spaces apart; the last column is not padded.
void printTable(const QList<QStringList> &rows)
{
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
    for (const char *list : {"records", "values", "points", "warnings"})
        object.remove(QLatin1String(list));
    return object;
}

void printWarnings(const QList<ParseWarning> &warnings)
{
    for (const ParseWarning &warning : warnings)
        printLine(warning.text.isEmpty() ? warning.label() : warning.label() + QStringLiteral("  ") + warning.text);
}

QString millimetres(qint64 hundredths)
{
    return formatFixed(double(hundredths) / 100.0, 2);
}

// "/" stands for the root, whose files belong to no project.
QString projectName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("/") : name;
}

void printFields(const QJsonObject &object, const QString &indent = QString())
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString value = it->isArray() ? it->toVariant().toStringList().join(QLatin1Char(','))
                                            : it->toVariant().toString();
        printLine(indent + it.key().leftJustified(12) + value);
    }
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
            QJsonObject entry{{"id", candidate.id}, {"label", candidate.label}, {"likely", candidate.likely}};
            if (candidate.detail)
                entry.insert("detail", *candidate.detail);
            list.append(entry);
        }
        printJson(list);
        return;
    }
    for (const DeviceCandidate &candidate : candidates) {
        const QString mark = candidate.likely ? QStringLiteral("*") : QStringLiteral(" ");
        const QString detail = candidate.detail ? QStringLiteral("  ") + *candidate.detail : QString();
        printLine(mark + QStringLiteral("  ") + candidate.label + detail);
    }
}

void CliOutput::device(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info) const
{
    QJsonObject object = identityJson(identity);
    if (m_json) {
        if (info)
            object.insert("info", infoJson(*info));
        printJson(object);
        return;
    }
    printFields(object);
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
    static const char *const kinds[] = {"value", "noContact", "cfg"};
    QJsonObject object{{"type", QString::fromLatin1(kinds[int(event.kind)])}};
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
    if (value.typeId() == QMetaType::QVariantList) {
        QJsonArray list;
        for (const QVariant &item : value.toList())
            list.append(variantJson(item));
        return list;
    }
    const QMetaType type = value.metaType();
    if (type.flags().testFlag(QMetaType::IsGadget) && type.metaObject())
        return gadgetObject(*type.metaObject(), value.constData());
    return QJsonValue::fromVariant(value);
}

void CliOutput::points(const PointsFile &file) const
{
    if (m_json) {
        printJson(gadgetJson(file));
        return;
    }
    printFields(headerFields(gadgetJson(file)));
    QList<QStringList> rows{{"index", "line", "date", "time", "thickness", "speed", "mode", "probe"}};
    for (const PointsRecord &record : file.records) {
        rows.append({QString::number(record.index), QString::number(record.line), record.date, record.time,
                     millimetres(record.thickness), QString::number(record.speed), record.modeKey(), QString::number(record.probe)});
    }
    printTable(rows);
    printWarnings(file.warnings);
}

void CliOutput::ascan(const AScan &scan) const
{
    if (m_json) {
        printJson(gadgetJson(scan));
        return;
    }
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
        rows.append({file.active.value_or(false) ? QStringLiteral("*") : QStringLiteral(" "), kind, file.name,
                     QString::number(file.size), file.records ? QString::number(*file.records) : QString(),
                     file.mtime.value_or(QString())});
    }
    if (!showKind) {
        for (QStringList &row : rows)
            row.removeAt(1);
    }
    printTable(rows);
}

void CliOutput::result(const QJsonObject &object, const QString &text) const
{
    if (m_json)
        printJson(object);
    else
        printLine(text);
}

void CliOutput::progress(const QString &text, bool last)
{
    if (!::isatty(STDERR_FILENO))
        return;
    std::fputs(qUtf8Printable(QStringLiteral("\r\033[K") + text + (last ? QStringLiteral("\n") : QString())), stderr);
    std::fflush(stderr);
}
