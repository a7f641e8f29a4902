import Velmora.Shell
import QtQuick

// The open file's view, chosen by its section.
Item {
    objectName: "openFileView"
}
