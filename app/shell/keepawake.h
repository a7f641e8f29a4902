#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Keeps the screen from blanking while at least one reason ("live", "firmware")
// is set, through the desktop's screen-saver inhibition; quietly absent without one.
class KeepAwake : public QObject
{
    Q_OBJECT

public:
    explicit KeepAwake(QObject *parent = nullptr);

    void setKeepAwake(const QString &reason, bool on);
    bool wanted() const { return !m_reasons.isEmpty(); }

private:
    QSet<QString> m_reasons;
};
