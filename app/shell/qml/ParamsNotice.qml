// SPDX-License-Identifier: MIT
import Velmora.Shell

// The parameters page for a gauge without protocol v2.
PageNotice {
    text: I18n.t("params.needV2")
}
