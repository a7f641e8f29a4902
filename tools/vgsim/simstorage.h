// SPDX-License-Identifier: MIT
#pragma once

#include "simrequests.h"

#include <QFileInfo>
#include <QString>
#include <optional>

// The gauge's storage: a real folder in the gauge's layout and file formats,
// with its protocol v2 requests (projects, points files, A- and B-scans).
class SimStorage
{
public:
    SimStorage(QString root, SimContext &context);

    // Creates the gauge's folders and, when there are no projects yet, fills them
    // with sample data (repeatable for the same seed).
    void seed(quint32 seed);
    // Adds prj_*, metr_*, scan_* (and their reads in binary chunks of `maxChunk`).
    void install(SimRequests &requests, int maxChunk);
    // Erases every project (mem_erase).
    void eraseAll();

    qint64 totalBytes() const;
    qint64 freeBytes() const;
    QString root() const { return m_root; }

    // The current project, where new measurements go ("" for the root), and its
    // active points file ("" for none). A selection whose folder or file has gone
    // (deleted over the USB drive) falls back to the root and to no file.
    QString currentProject() const;
    QString activeFile() const;
    // The save key: appends a reading to the active points file, first creating a
    // numbered one in the current project when there is none, and reports it with
    // a `store` event. Answers the file's name; nothing while the USB drive is on.
    std::optional<QString> saveReading(int thickness, int speed, int mode, int probe);

private:
    enum class Access { Read, Change };
    using RequestBody = std::function<void(const QStringList &args, SimAnswer &answer)>;
    struct Project
    {
        QString name; // as stored; "" for the root
        QString path;
    };

    void addRequest(SimRequests &requests, const QString &command, Access access, int minArguments, RequestBody body);
    void installProjectRequests(SimRequests &requests);
    void installPointsFileRequests(SimRequests &requests, int maxChunk);
    void installScanRequests(SimRequests &requests, int maxChunk);

    QStringList projectNames() const;
    QString projectFolder(const QString &storedName) const;
    // These throw the gauge's refusal (code and detail) for the request to answer.
    Project projectPath(const QString &project) const;
    QString sectionPath(const QString &projectPath, const QString &kind) const;
    QFileInfoList sectionFiles(const QString &projectPath, const QString &kind) const;
    QFileInfo findFile(const QString &projectPath, const QString &kind, const QString &name) const;
    static QString kindArgument(const QString &kind);
    static void checkName(const QString &name, bool project);
    static qint64 integerArgument(const QString &text, const QString &what);
    void read(const QFileInfo &file, const QString &offset, const QString &length, int maxChunk,
        SimAnswer &answer) const;

    // Sets the selection; true when it changed.
    bool select(const QString &project, const QString &file);
    void sendStore(const QString &op, const QString &kind, const QString &project, const QString &name,
        const SimFields &more = {});
    void sendSelection();
    // The gauge's clock, for the times of the files it writes.
    QDateTime fileTime() const;

    QString m_root;
    SimContext &m_context;
    QString m_current; // as last selected; see currentProject()
    QString m_active;
};
