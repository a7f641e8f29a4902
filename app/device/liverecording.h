// SPDX-License-Identifier: MIT
#pragma once

#include "livestate.h"

#include <QByteArray>
#include <QString>

// The workbook a live recording is saved as: one sheet "live-YYYYMMDD-HHMMSS"
// (the local time the recording began) with the PC time of each point and its
// thickness in millimetres, or "lift-off".

// YYYYMMDD-HHMMSS of `startedAt` (ms since the epoch), local time.
QString liveStamp(qint64 startedAt);
// live-YYYYMMDD-HHMMSS.xlsx
QString liveFileName(qint64 startedAt);
// Headers in the interface language of the moment; rows made as they are written.
QByteArray liveWorkbook(const RecordedLive &recorded);
