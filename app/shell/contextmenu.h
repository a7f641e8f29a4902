#pragma once

#include <QObject>

// The one context menu of the window.
class ContextMenu : public QObject
{
    Q_OBJECT

public:
    explicit ContextMenu(QObject *parent = nullptr);
};
