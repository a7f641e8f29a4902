// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// What a settings field shows for its key, read from the key table: label,
// control, options, slider range and the texts of millimetre values. Texts
// follow the interface language; views re-evaluate them when it changes.
class SettingsForm : public QObject
{
    Q_OBJECT

public:
    explicit SettingsForm(QObject *parent = nullptr);

    // {title, note, keys}; note empty when the group has none.
    Q_INVOKABLE QVariantMap group(const QString &id) const;
    Q_INVOKABLE QString label(const QString &key) const;
    // "check", "list", "slider" or "mm"; empty outside the table.
    Q_INVOKABLE QString control(const QString &key) const;
    // A list's [{value, text}] in the list's order.
    Q_INVOKABLE QVariantList options(const QString &key) const;
    Q_INVOKABLE int minimum(const QString &key) const;
    Q_INVOKABLE int maximum(const QString &key) const;
    // The text beside a slider: "—" while absent, the light's 0 as "off".
    Q_INVOKABLE QString sliderText(const QString &key, const QVariant &value) const;
    // A stored hundredths value as millimetres with two decimals; empty while absent.
    Q_INVOKABLE QString millimetresText(const QVariant &value) const;
    // The typed millimetres as the setting's text; empty when unreadable.
    Q_INVOKABLE QString millimetresValue(const QString &text) const;
    // The message for a typed millimetre text over the current settings; empty
    // when acceptable (and for an empty text).
    Q_INVOKABLE QString editMessage(const QString &key, const QString &text, const QVariantMap &cfg) const;
};
