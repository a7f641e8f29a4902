// SPDX-License-Identifier: MIT
#include "gaugerecognition.h"

#include <QRegularExpression>

namespace {

// Whole-text match; \d is ASCII only without the Unicode option.
bool matchesWhole(const QString &text, const QString &pattern)
{
    // anchoredPattern makes the pattern match the whole text, not just part of it.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

} // namespace

std::optional<QString> gaugeModelFromUsb(const std::optional<QString> &manufacturer,
                                         const std::optional<QString> &product)
{
    // Surrounding spaces are removed before matching, and a missing or blank product string gives
    // no model.
    const QString name = product.value_or(QString()).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // With manufacturer "Qor" the product itself is the model, for example "VG-100".
    if (manufacturer.value_or(QString()).trimmed() == QLatin1String("Qor") && matchesWhole(name, QStringLiteral("VG-\\d+")))
        return name;
    // mid(4) drops the four-character "Q&R " prefix: "Q&R VG-100" gives "VG-100".
    if (matchesWhole(name, QStringLiteral("Q&R VG-\\d+")))
        return name.mid(4);
    return std::nullopt;
}

std::optional<QString> validSerialNumber(const std::optional<QString> &text)
{
    // The text must be exactly five digits and not "00000"; it is returned unchanged.
    if (!text || !matchesWhole(*text, QStringLiteral("\\d{5}")) || *text == QLatin1String("00000"))
        return std::nullopt;
    return text;
}

bool isLikelyGauge(const PortRecord &record)
{
    // Either a recognised model string or the gauge's vendor and product ids is enough.
    return gaugeModelFromUsb(record.manufacturer, record.product).has_value()
           || (record.vid == kGaugeVendorId && record.pid == kGaugeProductId);
}

std::optional<QString> describePort(const PortRecord &record)
{
    const std::optional<QString> model = gaugeModelFromUsb(record.manufacturer, record.product);
    // Serial numbers are shown only for likely gauges, so other devices never get an "SN" suffix.
    const std::optional<QString> serial =
        isLikelyGauge(record) ? validSerialNumber(record.serialNumber) : std::nullopt;
    // The name comes from the model if there is one, else the raw product string, else the
    // manufacturer.
    const std::optional<QString> name = model ? model : record.product ? record.product : record.manufacturer;
    // Example: model "VG-100" and serial "01234" give "VG-100 · SN 01234"; with no name at all the
    // text starts with "VG".
    if (serial)
        return name.value_or(QStringLiteral("VG")) + QStringLiteral(" · SN ") + *serial;
    return name;
}
