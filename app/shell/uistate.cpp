// SPDX-License-Identifier: MIT
#include "uistate.h"

UiState::UiState(QObject *parent)
    : QObject(parent)
{
}

const QStringList &UiState::devicePages()
{
    // Built once on the first call and kept for the program's life, so every caller gets a
    // reference to the same list.
    static const QStringList pages{QStringLiteral("live"), QStringLiteral("params"), QStringLiteral("settings"),
                                   QStringLiteral("firmware")};
    return pages;
}

void UiState::setWorkspace(const QString &workspace)
{
    // Each setter returns early on an unchanged value, so its signal fires only on a real change
    // and bound views are not refreshed for nothing.
    if (m_workspace == workspace)
        return;
    m_workspace = workspace;
    emit workspaceChanged();
}

void UiState::setDevicePage(const QString &page)
{
    if (m_devicePage == page)
        return;
    m_devicePage = page;
    emit devicePageChanged();
}

void UiState::setFocus(const QString &focus)
{
    if (m_focus == focus)
        return;
    m_focus = focus;
    emit focusChanged();
}

void UiState::setDeviceMenu(bool shown)
{
    if (m_deviceMenu == shown)
        return;
    m_deviceMenu = shown;
    emit deviceMenuChanged();
}

void UiState::openConnect()
{
    // A counter rather than a flag: every call changes the value, so watchers see each request,
    // even several in a row.
    ++m_connectRequest;
    emit connectRequestChanged();
}

void UiState::go(const QString &page, const QString &focus)
{
    // The focus is set last, after the workspace and page it refers to, and an omitted focus
    // clears the previous hint.
    setWorkspace(QStringLiteral("device"));
    setDevicePage(page);
    setDeviceMenu(false);
    setFocus(focus);
}

QVariant UiState::focusValue() const
{
    // An empty hint reaches QML as a null value; setFocusValue maps null back to the empty string.
    return m_focus.isEmpty() ? QVariant() : QVariant(m_focus);
}

void UiState::setFocusValue(const QVariant &focus)
{
    setFocus(focus.isNull() ? QString() : focus.toString());
}
