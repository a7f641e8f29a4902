// SPDX-License-Identifier: MIT
import Velmora.Shell

// A device page while the gauge is in its bootloader.
PageNotice {
    text: I18n.t("page.bootloader")
}
