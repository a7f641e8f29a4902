// SPDX-License-Identifier: MIT
#include "tintedicon.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSvgRenderer>

namespace {

// Renders the SVG into a transparent image of exactly `pixels`, stretched to fill it. A file that
// cannot be read gives a null image. With a visible colour, SourceIn keeps each drawn pixel's
// coverage and replaces its colour, so antialiased edges stay smooth. A colour with alpha 0 leaves
// the icon's own colours.
QImage rasterise(const QString &name, QSize pixels, const QColor &color)
{
    QSvgRenderer svg(QStringLiteral(":/velmora/icons/%1.svg").arg(name));
    if (!svg.isValid())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // QImage memory starts uninitialised, so without this fill the undrawn parts would hold
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    if (color.alpha() > 0) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    return image;
}

} // namespace

TintedIcon::TintedIcon(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
}

void TintedIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    // Forces the next updatePaintNode to fetch a new picture instead of keeping the current
    // texture.
    m_pictureChanged = true;
    update();
    emit nameChanged();
}

void TintedIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_pictureChanged = true;
    update();
    emit colorChanged();
}

QImage TintedIcon::picture(const QString &name, QSize pixels, const QColor &color)
{
    // Items of every window draw from here, on their windows' render threads.
    static QMutex lock;
    static QHash<QString, QImage> pictures;
    // For example, "close" at 24x24 in opaque red gives "close 24x24 ffff0000". Null results are
    // stored too, so a missing icon is looked up only once.
    const QString key = QStringLiteral("%1 %2x%3 %4")
                            .arg(name)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    // Rasterising happens under the lock, so two render threads asking for the same key render it
    // once.
    const QMutexLocker locked(&lock);
    auto found = pictures.constFind(key);
    if (found == pictures.constEnd())
        found = pictures.insert(key, rasterise(name, pixels, color));
    return *found;
}

void TintedIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move keeps the same pixels, so only a size change needs a new texture.
    if (newGeometry.size() != oldGeometry.size()) {
        m_pictureChanged = true;
        update();
    }
}

void TintedIcon::itemChange(ItemChange change, const ItemChangeData &value)
{
    // A new pixel ratio or a new window changes the pixel size and the window that makes the
    // texture.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) {
        m_pictureChanged = true;
        update();
    }
    QQuickItem::itemChange(change, value);
}

QSGNode *TintedIcon::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    // For example, a 24x24 item at ratio 1.5 asks for 36x36 pixels.
    const QSize pixels = (size() * window()->effectiveDevicePixelRatio()).toSize();
    if (m_name.isEmpty() || pixels.isEmpty()) {
        // Deleting the old node and returning null removes the item's drawing.
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet.
        m_pictureChanged = true;
    }
    if (m_pictureChanged) {
        const QImage image = picture(m_name, pixels, m_color);
        // An unknown name draws nothing rather than an empty texture.
        if (image.isNull()) {
            delete node;
            return nullptr;
        }
        node->setTexture(window()->createTextureFromImage(image));
        m_pictureChanged = false;
    }
    // The rect follows the item's size on every update, even when the texture is kept.
    node->setRect(boundingRect());
    return node;
}
