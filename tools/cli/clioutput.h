#pragma once

#include "deviceidentity.h"
#include "deviceinfo.h"
#include "devicecandidate.h"
#include "liveevent.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// How velmora-cli prints what it learned: aligned text for people, JSON with the
// data model's field names for programs.
class CliOutput
{
public:
    explicit CliOutput(bool json)
        : m_json(json)
    {
    }

    void ports(const QList<DeviceCandidate> &candidates) const;
    void device(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info) const;
    void live(const LiveEvent &event) const;

    static QJsonObject identityJson(const DeviceIdentity &identity);
    static QJsonObject infoJson(const DeviceInfo &info);
    static QJsonObject liveJson(const LiveEvent &event);

private:
    bool m_json;
};
