// SPDX-License-Identifier: MIT
#pragma once

#include "ascan.h"
#include "scaninfo.h"

#include <optional>

// An A-scan's information: nothing but `valid` false when the file is too short to read.
class AScanInfo : public ScanInfo
{
    Q_OBJECT
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(bool hasPoints READ hasPoints NOTIFY changed)
    // The thickness entry shown large.
    Q_PROPERTY(QVariantMap main READ main NOTIFY changed)

public:
    using ScanInfo::ScanInfo;

    bool valid() const { return m_scan.has_value(); }
    bool hasPoints() const { return m_scan && !m_scan->points.isEmpty(); }
    QVariantMap main() const;
    // Zero-padded to five digits.
    QString serial() const override;
    QVariantList warnings() const override;
    QVariantList primary() const override;
    QVariantList secondary() const override;

protected:
    void parse(const QByteArray &bytes) override;

private:
    std::optional<AScan> m_scan;
};
