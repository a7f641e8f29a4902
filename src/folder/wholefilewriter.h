// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content whole or not at all: the data goes to a temporary
// file in the same folder, is synced, and is renamed over the target, which keeps
// its permission bits. A folder that refuses the temporary file (no write
// permission, read-only) refuses the write. A failed write leaves the old file as
// it was and no temporary file behind: nothing half-written under the target's name.
class WholeFileWriter
{
public:
    explicit WholeFileWriter(const QString &path);
    // A file begun and not committed is removed: its temporary file goes.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    // Each answers 0, or the errno of the step that failed.
    [[nodiscard]] int write(const QByteArray &data);

    // The same written a piece at a time, for data never held whole: begin(), then
    // append() as often as needed, then commit() to put it under the target's name.
    // After a failure the temporary file is gone and only a new begin() can follow.
    [[nodiscard]] int begin();
    [[nodiscard]] int append(QByteArrayView data);
    [[nodiscard]] int commit();

private:
    QByteArray resolvedTarget() const;
    int openTemporary();
    void copyTargetMode(int fd) const;
    void syncFolder() const;
    // Closes and removes the temporary file; answers `err`.
    int discard(int err);

    QByteArray m_path;
    QByteArray m_target;
    QByteArray m_folder;
    QByteArray m_temporary;
    int m_fd = -1;
};
