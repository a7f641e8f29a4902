// SPDX-License-Identifier: MIT
#pragma once

#include "bscan.h"
#include "runningstats.h"
#include "scaninfo.h"

// A B-scan's information, with the statistics of its counted (non-zero) values.
class BScanInfo : public ScanInfo
{
    Q_OBJECT
    // Values, zero ones included.
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool legacy READ legacy NOTIFY changed)
    // statsTexts of the counted values.
    Q_PROPERTY(QVariant stats READ stats NOTIFY changed)

public:
    using ScanInfo::ScanInfo;

    int count() const { return int(m_scan.values.size()); }
    bool legacy() const { return m_scan.legacy; }
    QVariant stats() const;
    QString serial() const override { return m_scan.serialId.value_or(QString()); }
    QVariantList warnings() const override;
    QVariantList primary() const override;
    QVariantList secondary() const override;

protected:
    void parse(const QByteArray &bytes) override;

private:
    BScan m_scan;
    std::optional<StatsSnapshot> m_stats;
};
