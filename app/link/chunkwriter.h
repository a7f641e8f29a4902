// SPDX-License-Identifier: MIT
#pragma once

#include "asyncqueue.h"

#include <QByteArray>
#include <QCoroTask>
#include <functional>
#include <memory>

// Cuts writes into pieces the link accepts and sends them one write after
// another. A link that refuses a large piece falls back to the smallest chunk
// for good.
class ChunkWriter : public std::enable_shared_from_this<ChunkWriter>
{
public:
    using Send = std::function<QCoro::Task<>(QByteArray piece)>;

    static constexpr int smallestChunk = 20;

    ChunkWriter(Send send, int chunk);

    // Resolves when every byte is sent; fails with the failure of the piece that
    // could not be sent. Writes run in the order of the calls, each one after the
    // previous has ended, whatever its outcome.
    QCoro::Task<> write(QByteArray bytes);
    int chunk() const { return m_chunk; }

private:
    Send m_send;
    int m_chunk;
    AsyncQueue m_queue;
};
