// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QStringView>
#include <cstring>
#include <string_view>

// A growing output buffer written through raw pointers: room(n) guarantees n
// writable bytes at the end, commit() records how far they were used.
class ByteSink
{
public:
    explicit ByteSink(qsizetype reserve = 0);

    char *room(qsizetype n)
    {
        if (m_size + n > m_capacity)
            grow(n);
        return m_data + m_size;
    }
    void commit(char *end) { m_size = end - m_data; }

    void append(std::string_view bytes)
    {
        if (bytes.empty())
            return; // an empty view may hold no pointer, which memcpy must not get
        char *p = room(qsizetype(bytes.size()));
        std::memcpy(p, bytes.data(), bytes.size());
        m_size += qsizetype(bytes.size());
    }
    void appendUInt(quint64 value);
    void appendNumber(double value);
    // UTF-8 with the XML escapes; drops the control characters XML cannot hold.
    void appendEscaped(QStringView text) { commit(writeEscaped(room(escapedBound(text)), text)); }

    qsizetype size() const { return m_size; }
    // Forgets the bytes written, keeping the room.
    void clear() { m_size = 0; }
    char *at(qsizetype pos) { return m_data + pos; }

    // The bytes written, without spare capacity.
    QByteArray take();

    // Upper bound of the escaped UTF-8 length of `text`.
    static qsizetype escapedBound(QStringView text) { return text.size() * 6; }
    static char *writeEscaped(char *out, QStringView text);
    // The control characters XML cannot hold, which writeEscaped drops.
    static bool droppedControl(char16_t u) { return u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r'; }

private:
    void grow(qsizetype n);

    QByteArray m_buffer;
    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
