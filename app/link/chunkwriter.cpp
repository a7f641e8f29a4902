// SPDX-License-Identifier: MIT
#include "chunkwriter.h"

#include "apperror.h"

#include <exception>

ChunkWriter::ChunkWriter(Send send, int chunk)
    : m_send(std::move(send))
    , m_chunk(chunk)
{
}

QCoro::Task<> ChunkWriter::write(QByteArray bytes)
{
    // self keeps the writer alive across the awaits. The queue turn is held until the whole write
    // ends, so a later write starts only after this one.
    auto self = shared_from_this();
    AsyncQueue::Turn turn = co_await m_queue.enter();
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const QByteArray piece = bytes.mid(offset, m_chunk);
        std::exception_ptr failure;
        try {
            co_await m_send(piece);
        } catch (const AppError &) {
            failure = std::current_exception();
        }
        if (!failure) {
            offset += piece.size();
            continue;
        }
        // Only an AppError gets here. A chunk above smallestChunk drops to it, and the loop
        // resends from the same offset: a failed 180-byte piece goes out again as 20-byte pieces.
        // A piece already this small fails the write.
        if (m_chunk <= smallestChunk || piece.size() <= smallestChunk)
            std::rethrow_exception(failure);
        // Resend the same bytes in small pieces, now and for every later write.
        m_chunk = smallestChunk;
    }
}
