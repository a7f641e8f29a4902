// SPDX-License-Identifier: MIT
#include "scaninfo.h"

#include "localization.h"

ScanInfo::ScanInfo(QObject *parent)
    : QObject(parent)
{
    // Relaying a locale change as `changed` lets views re-read the translated entries without new
    // bytes.
    connect(&Localization::instance(), &Localization::localeChanged, this, &ScanInfo::changed);
}

void ScanInfo::setBytes(const QByteArray &bytes)
{
    // The bytes are stored before parsing and `changed` is emitted after it, so readers see the
    // new bytes together with the new parse results.
    m_bytes = bytes;
    parse(m_bytes);
    emit changed();
}
