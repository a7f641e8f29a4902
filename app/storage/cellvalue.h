// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>
#include <variant>

// One cell of a table handed to the workbook or CSV writer: absent, a number,
// a text or a point in time. Copying shares the text's storage.
class CellValue
{
public:
    enum class Kind : unsigned char { Absent, Number, Text, DateTime };

    CellValue() = default;
    CellValue(double number) : m_value(number) {}
    CellValue(int number) : m_value(double(number)) {}
    CellValue(qint64 number) : m_value(double(number)) {}
    CellValue(const QString &text) : m_value(text) {}
    CellValue(QString &&text) : m_value(std::move(text)) {}
    CellValue(const char *utf8) : m_value(QString::fromUtf8(utf8)) {}
    CellValue(const QDateTime &dateTime) : m_value(dateTime) {}

    Kind kind() const { return Kind(m_value.index()); }
    bool isAbsent() const { return kind() == Kind::Absent; }
    double number() const { return std::get<double>(m_value); }
    const QString &text() const { return std::get<QString>(m_value); }
    const QDateTime &dateTime() const { return std::get<QDateTime>(m_value); }

    // The text form: "" when absent, a number in its shortest round-trip form
    // ("NaN", "Infinity", "-Infinity" for the others), a point in time as its
    // ISO 8601 UTC text with milliseconds ("" when invalid).
    QString toText() const;

private:
    std::variant<std::monostate, double, QString, QDateTime> m_value;
};

using CellRow = QList<CellValue>;
