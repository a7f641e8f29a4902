// SPDX-License-Identifier: MIT
#include "contextmenu.h"

#include <QEvent>
#include <QWindow>
#include <algorithm>

namespace {

// A missing or null entry counts as a separator; fromJs turns a JavaScript null into a null
// variant.
bool isSeparator(const QVariant &item)
{
    return !item.isValid() || item.isNull();
}

} // namespace

ContextMenu::ContextMenu(QObject *parent)
    : QObject(parent)
{
}

QVariantList ContextMenu::cleanItems(const QVariantList &items)
{
    // Drops leading separators and runs of them, then trailing ones; for example [null, A, null,
    // null, B, null] becomes [A, null, B].
    QVariantList cleaned;
    for (const auto &item : items) {
        if (isSeparator(item) && (cleaned.isEmpty() || isSeparator(cleaned.last())))
            continue;
        cleaned.append(item);
    }
    while (!cleaned.isEmpty() && isSeparator(cleaned.last()))
        cleaned.removeLast();
    return cleaned;
}

ContextMenu::Placement ContextMenu::placeFromButton(const QRectF &button)
{
    // Places the menu 2 px below the button's right edge; end is true, so fitInWindow puts the
    // menu to the left of that point, aligned with the button's right side.
    return {QPointF(button.right(), button.bottom() + 2), true};
}

ContextMenu::Placement ContextMenu::placeAtPointer(const QPointF &pointer)
{
    return {pointer, false};
}

ContextMenu::Placement ContextMenu::placeFromKeyboard(const std::optional<QRectF> &target)
{
    // Without a target rectangle the menu opens at the window's top-left corner.
    if (!target)
        return {QPointF(0, 0), false};
    // 16 px in from the target's left edge, just under it.
    return {QPointF(target->left() + 16, target->bottom()), false};
}

QPointF ContextMenu::fitInWindow(const QPointF &at, bool end, const QSizeF &menu, const QSizeF &window)
{
    // The menu flips left when end asks for it or when it would pass the right edge minus kEdge,
    // and flips up likewise at the bottom. Both coordinates are then kept at least kEdge; for
    // example, with end true, x 300 and a 200 wide menu, x becomes 100 unless that is below kEdge.
    const bool left = end || at.x() + menu.width() > window.width() - kEdge;
    const bool up = at.y() + menu.height() > window.height() - kEdge;
    return {std::max(kEdge, left ? at.x() - menu.width() : at.x()),
        std::max(kEdge, up ? at.y() - menu.height() : at.y())};
}

QVariant ContextMenu::state() const
{
    // A closed menu reads as null.
    if (!m_open)
        return QVariant::fromValue(nullptr);
    return QVariantMap{
        {QStringLiteral("x"), m_placement.at.x()},
        {QStringLiteral("y"), m_placement.at.y()},
        {QStringLiteral("end"), m_placement.end},
        {QStringLiteral("items"), m_items},
        {QStringLiteral("anchor"), QVariant::fromValue(m_anchor.data())},
    };
}

void ContextMenu::show(const Placement &placement, const QVariantList &items, QObject *anchor)
{
    auto cleaned = cleanItems(items);
    // Items that clean down to nothing open no menu, and an open menu stays as it was.
    if (cleaned.isEmpty())
        return;
    m_open = true;
    m_placement = placement;
    m_items = std::move(cleaned);
    m_anchor = anchor;
    emit stateChanged();
}

void ContextMenu::openFromButton(QObject *button, const QRectF &buttonRect, const QJSValue &items)
{
    // Opening from the same button while its menu is open closes it again, so the button toggles.
    if (m_open && button && m_anchor == button) {
        close();
        return;
    }
    show(placeFromButton(buttonRect), fromJs(items), button);
}

void ContextMenu::openAt(const QPointF &pointer, const QJSValue &items)
{
    show(placeAtPointer(pointer), fromJs(items));
}

void ContextMenu::openFromKeyboard(const QVariant &targetRect, const QJSValue &items)
{
    std::optional<QRectF> target;
    // The null check makes a null value mean no target instead of an empty rectangle at the
    // origin.
    if (targetRect.canConvert<QRectF>() && !targetRect.isNull())
        target = targetRect.toRectF();
    show(placeFromKeyboard(target), fromJs(items));
}

void ContextMenu::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_items.clear();
    m_anchor = nullptr;
    emit stateChanged();
}

void ContextMenu::watchWindow(QWindow *window)
{
    if (m_window == window)
        return;
    if (m_window) {
        // The old window's filter and connections are removed, so that window can no longer close
        // this menu.
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    // The menu closes when its window stops being active.
    connect(window, &QWindow::activeChanged, this, [this] {
        if (m_window && !m_window->isActive())
            close();
    });
}

bool ContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel or resize closes the menu, since its position was worked out for the old geometry.
    // The base result is returned, so the event still reaches the window.
    if (m_open && watched == m_window && (event->type() == QEvent::Wheel || event->type() == QEvent::Resize))
        close();
    return QObject::eventFilter(watched, event);
}

QVariantList ContextMenu::fromJs(const QJSValue &items)
{
    QVariantList list;
    // Entries are read by index up to length; any entry that is neither null nor an object, such
    // as a string or undefined, is dropped.
    const int count = items.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < count; ++i) {
        const auto item = items.property(quint32(i));
        if (item.isNull())
            list.append(QVariant::fromValue(nullptr));
        else if (item.isObject())
            list.append(QVariant::fromValue(item));
    }
    return list;
}
