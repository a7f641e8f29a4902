#include "linesplitter.h"

QStringList LineSplitter::push(QByteArrayView bytes)
{
    // m_pending never holds a line end after a push, so only the new text is scanned.
    const qsizetype scanFrom = m_pending.size();
    m_pending += m_decoder.decode(bytes);

    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = scanFrom; i < m_pending.size(); ++i) {
        const char16_t c = m_pending.at(i).unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        if (m_dropping)
            m_dropping = false;
        else if (i > start)
            lines.append(m_pending.mid(start, i - start));
        start = i + 1;
    }
    m_pending.remove(0, start);
    if (m_pending.size() > kMaxPending) {
        m_pending.clear();
        m_dropping = true;
    }
    return lines;
}

void LineSplitter::reset()
{
    m_pending.clear();
    m_dropping = false;
    m_decoder.resetState();
}
