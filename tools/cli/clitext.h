// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <cstdio>

// The command line's text on a terminal.

// Text from a file or a gauge shown safely on a terminal: control characters
// (C0, DEL and C1) as \xHH, never raw.
QByteArray visible(QByteArray utf8);
// Standard output is written in blocks; only live output is flushed line by line.
void printLine(const QString &line, std::FILE *stream = stdout);
// Every write goes through here, so that a failed one on standard output is kept
// for standardOutputError().
void writeTo(std::FILE *stream, QByteArrayView bytes);
// Flushes standard output; answers the errno of its first failed write or flush,
// 0 when everything reached it.
int standardOutputError();
// Why standard output could not be written, from standardOutputError()'s errno.
QString outputErrorText(int err);
// An operating-system error in the interface language where the dictionaries name
// it, else as the system does.
QString osReason(int err);
// Hundredths of a millimetre as millimetres with two decimals and the interface's
// decimal sign; answers the end of the text written from `out`, which needs 32 bytes.
char *formatMillimetres(char *out, qint64 hundredths);
// A record's fields as "name  value" lines.
void printFields(const QJsonObject &object, const QString &indent = QString());
