#include "clioutput.h"

#include "format.h"
#include "localization.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <cstdio>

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
template<typename Gadget>
QJsonObject gadgetJson(const Gadget &gadget)
{
    QJsonObject object;
    const QMetaObject &meta = Gadget::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QVariant value = property.readOnGadget(&gadget);
        if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            continue;
        object.insert(QString::fromLatin1(property.name()), QJsonValue::fromVariant(value));
    }
    return object;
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
