// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

// Layout flags every view reads: the compact single-column layout for narrow
// windows and the touch wording for coarse pointers.
class LayoutState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    Q_PROPERTY(bool touch READ touch NOTIFY touchChanged)

public:
    // Windows this wide or narrower use the compact layout.
    static constexpr int kCompactMaxWidth = 760;

    explicit LayoutState(QObject *parent = nullptr);

    bool compact() const { return m_compact; }
    bool touch() const { return m_touch; }

    // The window's width in device-independent pixels.
    Q_INVOKABLE void setWindowWidth(int width);
    // Touch when the only pointing devices are touch screens.
    void updateTouch();

signals:
    void compactChanged();
    void touchChanged();

private:
    bool m_compact = false;
    bool m_touch = false;
};
