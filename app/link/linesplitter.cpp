// SPDX-License-Identifier: MIT
#include "linesplitter.h"

QStringList LineSplitter::push(QByteArrayView bytes)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Both CR and LF end a line, so CRLF ends one line and leaves an empty one, which is
        // skipped.
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        // Bytes from earlier calls are joined with this piece, so a line split across pushes comes
        // out whole.
        m_pending.append(bytes.sliced(start, i - start));
        // After an overlong line was dropped, its remaining bytes up to the next break are thrown
        // away too.
        if (m_dropping)
            m_dropping = false;
        else if (!m_pending.isEmpty())
            lines.append(QString::fromUtf8(m_pending));
        m_pending.clear();
        start = i + 1;
    }
    m_pending.append(bytes.sliced(start));
    // An unfinished line longer than kMaxPending is dropped, and the bytes that follow are ignored
    // until the next line break.
    if (m_pending.size() > kMaxPending) {
        m_pending.clear();
        m_dropping = true;
    }
    return lines;
}

void LineSplitter::reset()
{
    // Also clears the dropping state, so the next bytes start a new line.
    m_pending.clear();
    m_dropping = false;
}
