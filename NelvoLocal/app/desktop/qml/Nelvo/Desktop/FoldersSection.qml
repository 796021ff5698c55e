import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Rules.js" as Rules

// The approved folders with the add button; from the seventh folder the rows scroll.
SectionBlock {
    // The settings card this part belongs to.
    property var card
    title: qsTr("Folders nelvo can use")
    trailing: AddButton {
        objectName: "addButton"
        enabled: card.folderCount < Rules.maxFolders
        onClicked: card.model.addFolder()
    }
    RowGroup {
        CardRow {
            visible: card.folderCount === 0
            Text {
                Layout.leftMargin: 4
                text: qsTr("No folders yet.")
                font.pixelSize: 14
                color: Theme.textSecondary
            }
            Item { Layout.fillWidth: true }
        }
        Flickable {
            id: folderScroll
            objectName: "folderScroll"
            readonly property bool scrolls: card.folderCount > Rules.rowsBeforeScrolling
            visible: card.folderCount > 0
            width: parent.width
            height: scrolls ? Rules.folderScrollHeight : folderColumn.height
            contentWidth: width
            contentHeight: folderColumn.height
            interactive: scrolls
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: folderScroll.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
            onContentYChanged: card.openAccessMenu = ""
            Column {
                id: folderColumn
                width: folderScroll.width
                spacing: 1
                Repeater {
                    model: card.model.folders
                    FolderRow {
                        folder: modelData
                        model: card.model
                        host: card
                    }
                }
            }
        }
    }
}
