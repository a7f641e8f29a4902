// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// One icon of the program's line set (qrc:/velmora/icons/<name>.svg) drawn at the
// item's size in one colour. Each name, pixel size and colour is rasterised once for
// the whole program; an item only makes its texture from that picture.
class TintedIcon : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TintedIcon(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The icon rasterised at `pixels` and filled with `color` where it is drawn (in
    // its own colours when `color` is transparent); null when there is no such icon.
    static QImage picture(const QString &name, QSize pixels, const QColor &color);

signals:
    void nameChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QString m_name;
    QColor m_color;
    bool m_pictureChanged = true;
};
