// SPDX-License-Identifier: MIT
#include "regularfileread.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RegularFileRead failed(RegularFileRead::Status status, int error, qint64 size = 0)
{
    RegularFileRead result;
    result.status = status;
    result.error = error;
    result.size = size;
    return result;
}

// Reads up to `limit` bytes into `out`, plus one more to notice a file that grew
// past it; answers 0 or the errno that stopped it.
int readUpTo(int fd, qint64 limit, QByteArray &out)
{
    qsizetype filled = 0;
    for (;;) {
        if (filled == out.size())
            out.resize(std::min<qint64>(std::max<qint64>(2 * out.size(), 64 * 1024), limit + 1));
        const ssize_t got = ::read(fd, out.data() + filled, size_t(out.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        filled += got;
        if (got == 0 || filled > limit) {
            out.resize(filled);
            return 0;
        }
    }
}

} // namespace

RegularFileRead RegularFileRead::read(const QByteArray &nativePath)
{
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(Status::Failed, errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st;
    if (::fstat(fd, &st) != 0)
        return failed(Status::Failed, errno);
    if (!S_ISREG(st.st_mode))
        return failed(Status::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP);
    if (st.st_size > kMaxSize)
        return failed(Status::TooLarge, EFBIG, st.st_size);

    RegularFileRead result;
    result.size = st.st_size;
    // One more byte than the file had tells at once whether it grew meanwhile; sized
    // exactly, since the bytes are usually kept as they are read.
    result.bytes = QByteArray(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    result.error = readUpTo(fd, kMaxSize, result.bytes);
    if (result.error != 0)
        return failed(Status::Failed, result.error, st.st_size);
    if (result.bytes.size() > kMaxSize)
        return failed(Status::TooLarge, EFBIG, result.bytes.size());
    return result;
}
