#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content whole or not at all: the data goes to a temporary
// file in the same folder, is synced, and is renamed over the target, which keeps
// its permission bits. Only where the folder refuses the temporary file (no write
// permission, read-only) does it write the target directly. A failed write leaves
// the old file as it was and no temporary file behind.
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
    int writeDirect(const QByteArray &data) const;
    void copyTargetMode(int fd) const;
    void syncFolder() const;

    QByteArray m_target;
    QByteArray m_folder;
    QByteArray m_temporary;
};
