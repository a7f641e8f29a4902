// SPDX-License-Identifier: MIT
pragma Singleton
import QtQuick
import Velmora.Shell

// The interface language for the views. Every t() reads `locale`, so each
// binding that shows a text is evaluated again when the language changes.
QtObject {
    readonly property string locale: Localization.locale
    readonly property var languageChoices: Localization.languageChoices

    function t(key, vars) {
        return Localization.locale, Localization.t(key, vars || {})
    }

    function setLocale(id) {
        Localization.setLocale(id)
    }
}
