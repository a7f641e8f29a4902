#pragma once

#include <QObject>

// Confirm, prompt and choose dialogs, one at a time.
class DialogService : public QObject
{
    Q_OBJECT

public:
    explicit DialogService(QObject *parent = nullptr);
};
