// SPDX-License-Identifier: MIT
#include "dangerzonestore.h"

#include "connectionmanager.h"
#include "detachedtask.h"
#include "localization.h"
#include "paramsstore.h"
#include "storagestore.h"

#include <QPointer>

namespace {

// The storage source name used both to refresh the gauge's listing after an erase and to save all
// its projects.
const QString kDeviceSource = QStringLiteral("device");

} // namespace

DangerZoneStore::DangerZoneStore(ConnectionManager &manager, ParamsStore &params, StorageStore &storage, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_params(params)
    , m_storage(storage)
{
    // info carries the preferred serial number, so its changes re-announce serial.
    connect(&m_manager, &ConnectionManager::infoChanged, this, &DangerZoneStore::serialChanged);
    // A new identity closes the card and forgets the summary and message, which belonged to the
    // previous gauge.
    connect(&m_manager, &ConnectionManager::identityChanged, this, [this] {
        m_open = false;
        setSummary(std::nullopt);
        setMessage({});
        emit serialChanged();
    });
}

QString DangerZoneStore::serial() const
{
    // A non-empty serial from info wins; otherwise the identity's serialId, else empty.
    if (m_manager.info() && !m_manager.info()->sn.isEmpty())
        return m_manager.info()->sn;
    return m_manager.identity() ? m_manager.identity()->serialId : QString();
}

QVariant DangerZoneStore::summary() const
{
    if (!m_summary)
        return {};
    return QVariantMap{{QStringLiteral("projects"), m_summary->projects}, {QStringLiteral("files"), m_summary->files}};
}

bool DangerZoneStore::matches(const QString &typed) const
{
    const QString sn = serial();
    // An empty serial never matches, so an unknown gauge can never be reset or erased.
    return !sn.isEmpty() && typed.trimmed() == sn;
}

QString DangerZoneStore::serialMessage(const QString &typed) const
{
    // A blank field gets no message, so only non-empty wrong text is flagged.
    if (typed.trimmed().isEmpty() || matches(typed))
        return {};
    return translate(QStringLiteral("danger.snMismatch"));
}

QCoro::Task<> DangerZoneStore::show()
{
    QPointer<DangerZoneStore> self(this);
    m_open = true;
    setMessage({});
    const V2ClientPtr client = m_manager.v2();
    // Without a v2 client the card opens with the summary left as it was.
    if (!client)
        co_return;
    std::optional<Summary> summary;
    try {
        const QList<ProjectRow> rows = co_await client->prjList();
        Summary counted;
        // Only named rows count as projects, while every row's metr, a and b add to files: rows
        // {"P1", 2, 1, 0} and {"", 0, 3, 0} give 1 project and 6 files.
        for (const ProjectRow &row : rows) {
            counted.projects += row.name.isEmpty() ? 0 : 1;
            counted.files += row.metr + row.a + row.b;
        }
        summary = counted;
    } catch (...) {
    }
    // A reply from a client that is no longer current is dropped; a failed read stores null.
    if (self && m_manager.v2() == client)
        setSummary(summary);
}

void DangerZoneStore::hide()
{
    m_open = false;
    emit stateChanged();
}

bool DangerZoneStore::canAct(const QString &typed) const
{
    // Blocked while a save-all runs or the parameters store reports a busy action.
    return matches(typed) && !m_saving && !m_params.busy().isValid();
}

QCoro::Task<bool> DangerZoneStore::reset(QString typed)
{
    // Checked again here, so callers other than the UI cannot skip the serial check.
    if (!canAct(typed))
        co_return false;
    QPointer<DangerZoneStore> self(this);
    setMessage({});
    const bool done = co_await m_params.resetSettings();
    if (self && done)
        setMessage(translate(QStringLiteral("danger.resetDone")));
    co_return done;
}

QCoro::Task<bool> DangerZoneStore::erase(QString typed)
{
    if (!canAct(typed))
        co_return false;
    QPointer<DangerZoneStore> self(this);
    setMessage({});
    const bool done = co_await m_params.memErase();
    if (!self || !done)
        co_return done;
    // The summary becomes zero counts directly rather than by re-reading.
    setSummary(Summary{});
    setMessage(translate(QStringLiteral("danger.eraseDone")));
    try {
        // A failed listing refresh is ignored; the erase itself still reports success.
        co_await m_storage.refreshSource(kDeviceSource);
    } catch (...) {
    }
    co_return true;
}

QCoro::Task<> DangerZoneStore::saveAll()
{
    // Refuses to start while another save-all or a parameters action is running.
    if (m_saving || m_params.busy().isValid())
        co_return;
    QPointer<DangerZoneStore> self(this);
    m_saving = true;
    setMessage({});
    // The storage store reports a failed copy as its error; a cancelled folder choice leaves none.
    m_storage.clearError();
    const std::optional<int> copied = co_await m_storage.transfers().saveAllProjects(kDeviceSource);
    if (!self)
        co_return;
    m_saving = false;
    // No count means failure or cancellation; the error then comes from the storage store and is
    // empty for a cancelled choice.
    if (copied)
        setMessage(translate(QStringLiteral("danger.saved"), {{QStringLiteral("n"), *copied}}));
    else
        setMessage({}, m_storage.error().value_or(QString()));
}

void DangerZoneStore::showCard()
{
    startDetached(show());
}

QCoro::QmlTask DangerZoneStore::resetQml(const QString &typed)
{
    return reset(typed);
}

QCoro::QmlTask DangerZoneStore::eraseQml(const QString &typed)
{
    return erase(typed);
}

QCoro::QmlTask DangerZoneStore::saveAllQml()
{
    return saveAll();
}

void DangerZoneStore::setMessage(QString message, QString error)
{
    m_message = std::move(message);
    m_error = std::move(error);
    emit stateChanged();
}

void DangerZoneStore::setSummary(std::optional<Summary> summary)
{
    m_summary = summary;
    emit stateChanged();
}
