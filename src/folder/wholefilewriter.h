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

    // Answers 0, or the errno of the step that failed.
    [[nodiscard]] int write(const QByteArray &data);

private:
    QByteArray resolvedTarget() const;
    int openTemporary();
    int replaceWith(int fd, const QByteArray &data);
    void copyTargetMode(int fd) const;
    void syncFolder() const;

    QByteArray m_target;
    QByteArray m_folder;
    QByteArray m_temporary;
};
