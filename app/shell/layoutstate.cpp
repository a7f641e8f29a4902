// SPDX-License-Identifier: MIT
#include "layoutstate.h"

#include <QInputDevice>
#include <QPointingDevice>

LayoutState::LayoutState(QObject *parent)
    : QObject(parent)
{
    // Devices are checked once here; a device added later is seen only when updateTouch() is
    // called again.
    updateTouch();
}

void LayoutState::setWindowWidth(int width)
{
    // Example: a width of 760 is compact and 761 is not.
    const bool compact = width <= kCompactMaxWidth;
    if (m_compact == compact)
        return;
    m_compact = compact;
    emit compactChanged();
}

void LayoutState::updateTouch()
{
    bool fine = false;
    bool coarse = false;
    for (const QInputDevice *device : QInputDevice::devices()) {
        if (device->type() == QInputDevice::DeviceType::TouchScreen)
            coarse = true;
        else if (device->type() == QInputDevice::DeviceType::Mouse || device->type() == QInputDevice::DeviceType::TouchPad)
            fine = true;
    }
    // A laptop with both a touch screen and a touchpad is not touch. A machine with no pointing
    // device at all is not touch either.
    const bool touch = coarse && !fine;
    if (m_touch == touch)
        return;
    m_touch = touch;
    emit touchChanged();
}
