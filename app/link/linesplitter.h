#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringList>

// Turns received bytes into text lines. The bytes are decoded as streaming UTF-8
// (a character split across chunks comes out whole; bad bytes become U+FFFD);
// CR and LF each end a line, and empty lines are dropped.
class LineSplitter
{
public:
    // A line that grows beyond this many characters without an end is dropped
    // whole, up to its line end, so a peer that never ends a line cannot make
    // the pending text grow without bound.
    static constexpr qsizetype kMaxPending = 64 * 1024;

    // The lines completed by these bytes, in order.
    QStringList push(QByteArrayView bytes);
    // Forgets the text after the last line end and any partial character.
    void reset();

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_pending;
    bool m_dropping = false; // inside an overlong line; its rest is skipped
};
