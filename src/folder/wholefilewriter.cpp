// SPDX-License-Identifier: MIT
#include "wholefilewriter.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// After this many name clashes in a row, openTemporary gives up and reports EEXIST.
constexpr int kTemporaryAttempts = 100;
constexpr int kRandomChars = 6;
const QByteArray kTemporaryMark = QByteArrayLiteral(".vlm-");

// Picks six characters from a 36-character alphabet, so each attempt draws one of 36^6 names.
QByteArray randomChars()
{
    static const QByteArray alphabet = QByteArrayLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QByteArray out(kRandomChars, Qt::Uninitialized);
    for (char &c : out)
        c = alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())));
    return out;
}

// A single write() may take fewer bytes than asked, so this loops until all are written, retrying
// on EINTR. It answers 0, or the errno of the first other failure. Empty data makes no write call
// and answers 0.
int writeAll(int fd, QByteArrayView data)
{
    const char *next = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        next += written;
        left -= written;
    }
    return 0;
}

} // namespace

WholeFileWriter::WholeFileWriter(const QString &path)
    : m_path(QFile::encodeName(path))
{
}

WholeFileWriter::~WholeFileWriter()
{
    // An open descriptor means begin() ran without commit() or a failure, so the temporary file is
    // still there.
    if (m_fd >= 0)
        discard(0);
}

int WholeFileWriter::write(const QByteArray &data)
{
    if (const int err = begin())
        return err;
    if (const int err = append(data))
        return err;
    return commit();
}

int WholeFileWriter::begin()
{
    m_target = resolvedTarget();
    // Keeps the trailing slash, or is empty when the target has no slash: "data/a.csv" gives
    // "data/", and "a.csv" gives "".
    m_folder = m_target.left(m_target.lastIndexOf('/') + 1);
    m_fd = openTemporary();
    if (m_fd < 0)
        return errno;
    // When the target is not an existing regular file, the new file keeps 0666 less the umask from
    // open().
    copyTargetMode(m_fd);
    return 0;
}

int WholeFileWriter::append(QByteArrayView data)
{
    if (const int err = writeAll(m_fd, data))
        return discard(err);
    return 0;
}

// Syncs and closes the file (a close can report a deferred write error), then
// renames it over the target.
int WholeFileWriter::commit()
{
    // The data must be on disk before the rename makes it visible. A close error counts only when
    // fsync succeeded, so the first error is the one reported.
    int err = ::fsync(m_fd) != 0 ? errno : 0;
    if (::close(std::exchange(m_fd, -1)) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(m_temporary.constData(), m_target.constData()) != 0)
        err = errno;
    // On any failure the target has not been renamed over, so only the temporary file needs
    // removing.
    if (err != 0) {
        ::unlink(m_temporary.constData());
        return err;
    }
    syncFolder();
    return 0;
}

int WholeFileWriter::discard(int err)
{
    ::close(std::exchange(m_fd, -1));
    ::unlink(m_temporary.constData());
    return err;
}

// A link is written through, as a direct write would, rather than replaced by a file.
QByteArray WholeFileWriter::resolvedTarget() const
{
    struct stat st;
    if (::lstat(m_path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return m_path;
    char *real = ::realpath(m_path.constData(), nullptr);
    if (!real)
        return m_path; // dangling: the new file takes the link's place
    const QByteArray resolved(real);
    std::free(real);
    return resolved;
}

int WholeFileWriter::openTemporary()
{
    // Leaves room for the leading dot, the mark and the random characters. With NAME_MAX 255, a
    // 5-byte mark and 6 random characters, up to 243 bytes of the target's name are kept.
    const qsizetype room = NAME_MAX - 1 - kTemporaryMark.size() - kRandomChars;
    const QByteArray name = m_target.mid(m_folder.size()).left(room);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        m_temporary = m_folder + '.' + name + kTemporaryMark + randomChars();
        // O_EXCL never reuses an existing file. Only EEXIST tries another name; any other failure
        // returns at once with errno from open().
        const int fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void WholeFileWriter::copyTargetMode(int fd) const
{
    struct stat st;
    if (::stat(m_target.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777); // best effort: some file systems keep no modes
}

// Makes the rename itself durable; a failure here loses nothing already written.
void WholeFileWriter::syncFolder() const
{
    // An empty folder means the target was a bare name in the working folder.
    const QByteArray folder = m_folder.isEmpty() ? QByteArrayLiteral(".") : m_folder;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
