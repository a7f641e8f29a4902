// SPDX-License-Identifier: MIT
// Fuzz entry point of the server's version list: any bytes either fail with a
// known kind or give a list of valid entries, highest first, that reads back the same.
#include "firmwaremanifest.h"
#include "fuzzsupport.h"
#include "fwservererror.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString model = QStringLiteral("VG-100");
    const QUrl source(QStringLiteral("https://fw.example/VG-100/manifest.json"));
    try {
        const FirmwareManifest manifest = parseManifestBody(body, model, source);
        require(manifest.device == model && !manifest.versions.isEmpty());
        for (qsizetype i = 0; i < manifest.versions.size(); ++i) {
            const FirmwareVersion &version = manifest.versions.at(i);
            require(version.size > 0 && version.sha256.size() == 64 && version.sha256 == version.sha256.toLower());
            require(version.url.isValid() && !version.url.isRelative());
            require(i == 0 || compareVersions(manifest.versions.at(i - 1).version, version.version) >= 0);
        }
        require(parseManifest(manifest.toJson(), model, source) == manifest);
    } catch (const FwServerError &error) {
        require(error.kind() == QLatin1String("bad_manifest") || error.kind() == QLatin1String("wrong_device"));
    }
    return 0;
}
