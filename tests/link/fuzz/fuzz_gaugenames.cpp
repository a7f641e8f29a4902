// SPDX-License-Identifier: MIT
// Fuzz entry point of the names that pick gauges: the bytes as an advertised
// Bluetooth LE name, as a USB product string, and, when they are a JSON object,
// as a serial_list port record. A gauge's name yields a model "VG-<digits>" and
// a five-digit serial id that read back from "<model> <sn>", and its label names
// both; other names label themselves. A USB model and serial number hold ASCII
// digits only, and a gauge's port description ends with its serial number.
#include "blegauge.h"
#include "fuzzsupport.h"
#include "gaugerecognition.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

namespace {

bool matchesWhole(const QString &text, const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(text).hasMatch();
}

void checkBleName(const QString &name)
{
    const std::optional<BleGauge::Name> parsed = parseGaugeName(name);
    if (!parsed) {
        require(bleLabel(name) == (name.isEmpty() ? QStringLiteral("BLE") : name));
        return;
    }
    require(matchesWhole(parsed->model, "VG-[0-9]+") && matchesWhole(parsed->sn, "[0-9]{5}"));
    const std::optional<BleGauge::Name> again = parseGaugeName(parsed->model + u' ' + parsed->sn);
    require(again && again->model == parsed->model && again->sn == parsed->sn);
    require(bleLabel(name) == parsed->model + QStringLiteral(" · SN ") + parsed->sn);
}

void checkPort(const PortRecord &record)
{
    if (const auto model = gaugeModelFromUsb(record.manufacturer, record.product)) {
        require(matchesWhole(*model, "VG-[0-9]+"));
        require(isLikelyGauge(record));
    }
    const std::optional<QString> serial = validSerialNumber(record.serialNumber);
    require(!serial || (matchesWhole(*serial, "[0-9]{5}") && *serial != u"00000"));
    const std::optional<QString> description = describePort(record);
    if (serial && isLikelyGauge(record))
        require(description && description->endsWith(QStringLiteral(" · SN ") + *serial));
    else
        require(description == (record.product ? record.product : record.manufacturer)
                || description == gaugeModelFromUsb(record.manufacturer, record.product));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    checkBleName(text);
    checkPort(PortRecord{QString(), std::nullopt, std::nullopt, text, QStringLiteral("Qor"), text});
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        checkPort(PortRecord::fromVariant(document.object().toVariantMap()));
    return 0;
}
