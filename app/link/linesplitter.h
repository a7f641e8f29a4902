// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Turns received bytes into text lines. CR and LF each end a line, and empty
// lines are dropped. The bytes are cut at line ends first and each line is
// decoded as UTF-8 whole, so a character split across chunks comes out whole,
// bad bytes become U+FFFD, and how the bytes were chunked never changes a line
// (Qt's streaming decoder loses the byte after a broken sequence that a chunk
// boundary splits, which may be a line end).
class LineSplitter
{
public:
    // A line that grows beyond this many bytes without an end is dropped whole,
    // up to its line end, so a peer that never ends a line cannot make the
    // pending bytes grow without bound.
    static constexpr qsizetype kMaxPending = 64 * 1024;

    // The lines completed by these bytes, in order.
    QStringList push(QByteArrayView bytes);
    // Forgets the bytes after the last line end.
    void reset();

private:
    QByteArray m_pending;
    bool m_dropping = false; // inside an overlong line; its rest is skipped
};
