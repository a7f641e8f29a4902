// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariant>

// What a scan's view shows about the scan beside its chart, from the file's bytes:
// the header's serial, the parse warnings and the information card's entries
// ({label, value, title}), in the current interface language.
class ScanInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY changed)
    // The header's sub-text after "SN "; empty when there is none.
    Q_PROPERTY(QString serial READ serial NOTIFY changed)
    Q_PROPERTY(QVariantList warnings READ warnings NOTIFY changed)
    Q_PROPERTY(QVariantList primary READ primary NOTIFY changed)
    Q_PROPERTY(QVariantList secondary READ secondary NOTIFY changed)

public:
    explicit ScanInfo(QObject *parent = nullptr);

    QByteArray bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);

    virtual QString serial() const = 0;
    virtual QVariantList warnings() const = 0;
    virtual QVariantList primary() const = 0;
    virtual QVariantList secondary() const = 0;

signals:
    void changed();

protected:
    virtual void parse(const QByteArray &bytes) = 0;

private:
    QByteArray m_bytes;
};
