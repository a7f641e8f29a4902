// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>

// A points file printed as it is read, so that it is never held parsed: its header
// fields and records in aligned columns, then its warnings; or one JSON document.
void printPoints(QByteArrayView bytes, bool json);
