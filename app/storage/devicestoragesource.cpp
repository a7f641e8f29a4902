// SPDX-License-Identifier: MIT
#include "devicestoragesource.h"

#include "linkerrors.h"

namespace {

// The kind name of point files, which are routed to the metr requests instead of the scan ones.
const QString kPoints = QStringLiteral("metr");

// The storage code for a gauge's error code.
QString storageCode(const QString &gaugeCode)
{
    // These codes pass through unchanged, too_long becomes bad_args and every other code becomes
    // io.
    static const QStringList same{QStringLiteral("not_found"), QStringLiteral("exists"), QStringLiteral("bad_args"),
                                  QStringLiteral("conflict"), QStringLiteral("denied"), QStringLiteral("busy")};
    if (same.contains(gaugeCode))
        return gaugeCode;
    if (gaugeCode == QLatin1String("too_long"))
        return QStringLiteral("bad_args");
    return QStringLiteral("io");
}

// Runs one gauge request; its failure leaves as a StorageError.
template<typename T>
QCoro::Task<T> storageRequest(QCoro::Task<T> request)
{
    // Hands the request to storageStep with deviceStorageError as the translator for its failure.
    return storageStep(std::move(request), deviceStorageError);
}

// A date-time the FAT file system could not store counts as absent.
std::optional<QString> gaugeTime(const std::optional<QString> &mtime)
{
    // A prefix match, so any fraction or zone suffix after that instant also counts as absent.
    if (mtime && mtime->startsWith(QLatin1String("1980-01-01T00:00:00")))
        return std::nullopt;
    return mtime;
}

} // namespace

StorageError deviceStorageError(const std::exception_ptr &failure)
{
    // The first matching clause wins, and an exception that none of them matches leaves this
    // function.
    try {
        std::rethrow_exception(failure);
    } catch (const StorageError &error) {
        return error;
    } catch (const DeviceError &error) {
        // The message is the device's detail when present, else its raw code.
        return StorageError(storageCode(error.code()), error.detail().value_or(error.code()));
    } catch (const AppError &error) {
        return StorageError(QStringLiteral("io"), error.message());
    } catch (const std::exception &error) {
        return StorageError(QStringLiteral("io"), QString::fromUtf8(error.what()));
    }
}

DeviceStorageSource::DeviceStorageSource(V2ClientPtr client)
    : m_client(std::move(client))
{
}

bool DeviceStorageSource::supports(const V2Client &client)
{
    // A device needs all three capabilities, while writable() checks only prj and metr.
    for (const char *capability : {"prj", "metr", "scan"}) {
        if (!client.has(QString::fromLatin1(capability)))
            return false;
    }
    return true;
}

QString DeviceStorageSource::label() const
{
    const DeviceIdentity identity = m_client->identity();
    // An empty device name falls back to "VG".
    const QString model = identity.device.isEmpty() ? QStringLiteral("VG") : identity.device;
    return model + QStringLiteral(" · SN ") + identity.serialId;
}

bool DeviceStorageSource::writable() const
{
    return m_client->has(QStringLiteral("prj")) && m_client->has(QStringLiteral("metr"));
}

QCoro::Task<QList<ProjectEntry>> DeviceStorageSource::listProjects()
{
    QList<ProjectEntry> projects;
    // The list request runs once, and each row is copied field by field into a ProjectEntry.
    for (const ProjectRow &row : co_await storageRequest(m_client->prjList()))
        projects.append({row.name, row.metr, row.a, row.b, row.current});
    co_return projects;
}

QCoro::Task<QList<FileEntry>> DeviceStorageSource::listFiles(QString project, QString kind)
{
    QList<FileEntry> files;
    if (kind == kPoints) {
        for (const MetrFileRow &row : co_await storageRequest(m_client->metrList(project)))
            files.append({row.name, row.size, gaugeTime(row.mtime), row.records, row.active});
    } else {
        for (const ScanFileRow &row : co_await storageRequest(m_client->scanList(project, kind)))
            files.append({row.name, row.size, gaugeTime(row.mtime), std::nullopt, std::nullopt});
    }
    co_return files;
}

QCoro::Task<QByteArray> DeviceStorageSource::readFile(QString project, QString kind, QString name)
{
    // Like the other operations, the request is wrapped so that any failure arrives as a
    // StorageError.
    co_return co_await storageRequest(m_client->readFile(project, kind, name));
}

QCoro::Task<QString> DeviceStorageSource::createProject(std::optional<QString> name)
{
    co_return co_await storageRequest(m_client->prjCreate(name));
}

QCoro::Task<QString> DeviceStorageSource::renameProject(QString oldName, QString newName)
{
    co_return co_await storageRequest(m_client->prjRename(oldName, newName));
}

QCoro::Task<> DeviceStorageSource::deleteProject(QString name)
{
    co_await storageRequest(m_client->prjDelete(name));
}

QCoro::Task<QString> DeviceStorageSource::createMetr(QString project, std::optional<QString> name)
{
    co_return co_await storageRequest(m_client->metrCreate(project, name));
}

QCoro::Task<QString> DeviceStorageSource::renameMetr(QString project, QString oldName, QString newName)
{
    co_return co_await storageRequest(m_client->metrRename(project, oldName, newName));
}

QCoro::Task<> DeviceStorageSource::deleteFile(QString project, QString kind, QString name)
{
    // Deletion is routed by kind, just as in listFiles.
    if (kind == kPoints)
        co_await storageRequest(m_client->metrDelete(project, name));
    else
        co_await storageRequest(m_client->scanDelete(project, kind, name));
}

QCoro::Task<int> DeviceStorageSource::deleteRecord(QString project, QString name, int index, int expectedCount)
{
    co_return co_await storageRequest(m_client->metrDelRec(project, name, index, expectedCount));
}

QCoro::Task<> DeviceStorageSource::selectProject(QString name)
{
    co_await storageRequest(m_client->prjSelect(name));
}

QCoro::Task<> DeviceStorageSource::selectFile(QString project, QString name)
{
    // Selects through the metr request, so only point files can be selected.
    co_await storageRequest(m_client->metrSelect(project, name));
}
