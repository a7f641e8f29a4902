// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Keeps the screen from blanking while at least one reason ("live", "firmware")
// is set. One lock covers all reasons; it is requested when the first reason
// comes and released when the last one goes, also when the request was still
// on its way at that moment.
class KeepAwake : public QObject
{
    Q_OBJECT

public:
    // The platform's screen lock. `acquire` answers through `done` (at once or
    // later) with a lock handle, or nothing when no lock could be had.
    class Backend
    {
    public:
        using Done = std::function<void(std::optional<quint32> cookie)>;
        virtual ~Backend() = default;
        virtual void acquire(const QString &reason, Done done) = 0;
        virtual void release(quint32 cookie) = 0;
    };

    // The desktop's screen saver inhibition over the session bus; quietly
    // without a lock when there is no bus or no such service.
    static std::unique_ptr<Backend> screenSaver();

    explicit KeepAwake(std::unique_ptr<Backend> backend = screenSaver(), QObject *parent = nullptr);
    ~KeepAwake() override;

    void setKeepAwake(const QString &reason, bool on);
    bool wanted() const { return !m_reasons.isEmpty(); }
    bool held() const { return m_cookie.has_value(); }

private:
    void update();

    std::unique_ptr<Backend> m_backend;
    QSet<QString> m_reasons;
    std::optional<quint32> m_cookie;
    bool m_pending = false;
    // Answers of a request made before this object went away are dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};
