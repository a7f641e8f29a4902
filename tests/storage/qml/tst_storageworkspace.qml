import QtQuick
import QtTest
import Velmora.Shell
import Velmora.Storage

// The workspace over a folder source: the start panel, then the folder's tree.
Item {
    id: root

    width: 1200
    height: 800

    Component {
        id: workspaceComponent

        StorageWorkspace {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "StorageWorkspace"
        when: windowShown

        function test_startsWithoutSources() {
            const workspace = createTemporaryObject(workspaceComponent, root)
            verify(workspace)
            compare(Storage.sources.length, 0)
        }
    }
}
