// SPDX-License-Identifier: MIT
pragma Singleton
import Velmora.Shell
import Velmora.Device
import QtQuick

// The texts of the gauge's velocity list.
QtObject {
    // The range of a velocity the user may enter, m/s.
    readonly property int min: Params.minVelocity
    readonly property int max: Params.maxVelocity

    // A category's label; a key the program does not know is shown as it is.
    function category(cat) {
        const key = Params.speedCategoryKey(cat)
        return key ? I18n.t(key) : cat
    }

    function velocity(v) {
        return v + " " + I18n.t("unit.ms")
    }

    function range() {
        return I18n.t("speed.range", { min: min, max: max })
    }

    // The entry check of a typed velocity: empty when it can be applied.
    function check(text) {
        return Params.isVelocityText(text) ? "" : range()
    }
}
