// SPDX-License-Identifier: MIT
#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <optional>

class QWindow;

// The one context menu of the window; ContextMenuHost shows it.
//
// Items come from QML as a JS array of {label, icon, action, disabled, danger};
// null stands for a separator, undefined or false for an absent item (skipped).
// Positions are window (scene) coordinates, e.g. from a view:
//     Menus.openFromButton(button, button.mapToItem(null, 0, 0, button.width, button.height), items)
//     Menus.openAt(row.mapToItem(null, mouse.x, mouse.y), items)
//     Menus.openFromKeyboard(row.mapToItem(null, 0, 0, row.width, row.height), items)
class ContextMenu : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY stateChanged)
    // Null when closed, else {x, y, end, items, anchor}; `items` holds the JS
    // items and null for separators, `anchor` the button the menu hangs from.
    Q_PROPERTY(QVariant state READ state NOTIFY stateChanged)

public:
    // Where the menu opens; `end` aligns the menu's right edge to `at`.
    struct Placement
    {
        QPointF at;
        bool end = false;
        bool operator==(const Placement &) const = default;
    };

    static constexpr qreal kEdge = 4;

    explicit ContextMenu(QObject *parent = nullptr);

    // Drops separators (null or invalid entries) that come first, follow another
    // separator or end the list.
    static QVariantList cleanItems(const QVariantList &items);
    // Hanging from a menu button: its right edge, 2 pixels below it.
    static Placement placeFromButton(const QRectF &button);
    static Placement placeAtPointer(const QPointF &pointer);
    // 16 pixels right of the target's left edge at its bottom; 0, 0 without one.
    static Placement placeFromKeyboard(const std::optional<QRectF> &target);
    // The menu's top-left in a window: flipped left of `at` when `end` is set or
    // it would pass 4 pixels before the right edge, flipped up when it would pass
    // 4 pixels before the bottom; never closer than 4 pixels to the left and top.
    static QPointF fitInWindow(const QPointF &at, bool end, const QSizeF &menu, const QSizeF &window);

    bool isOpen() const { return m_open; }
    QVariant state() const;
    const QVariantList &items() const { return m_items; }
    Placement placement() const { return m_placement; }
    QObject *anchor() const { return m_anchor; }

    // Opens with `items` (null entries are separators); nothing when none is left.
    void show(const Placement &placement, const QVariantList &items, QObject *anchor = nullptr);

    // A second press of the same button closes the menu it opened.
    Q_INVOKABLE void openFromButton(QObject *button, const QRectF &buttonRect, const QJSValue &items);
    Q_INVOKABLE void openAt(const QPointF &pointer, const QJSValue &items);
    // `targetRect` may be null: the menu then opens at 0, 0.
    Q_INVOKABLE void openFromKeyboard(const QVariant &targetRect, const QJSValue &items);
    Q_INVOKABLE void close();
    Q_INVOKABLE QPointF fit(const QPointF &at, bool end, const QSizeF &menu, const QSizeF &window) const
    {
        return fitInWindow(at, end, menu, window);
    }

    // Closes the menu when the window scrolls (wheel), is resized or loses focus.
    Q_INVOKABLE void watchWindow(QWindow *window);

signals:
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QVariantList fromJs(const QJSValue &items);

    bool m_open = false;
    Placement m_placement;
    QVariantList m_items;
    QPointer<QObject> m_anchor;
    QPointer<QWindow> m_window;
};
