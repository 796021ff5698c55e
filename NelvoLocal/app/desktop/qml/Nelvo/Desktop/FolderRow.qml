import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One approved folder: its name, its access button and its remove button (no confirmation).
CardRow {
    id: row
    property var folder
    property var model
    property var host

    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        Layout.leftMargin: 4
        spacing: 10
        NelvoIcon { name: "folder-open"; color: Theme.textPrimary }
        Text {
            id: name
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            text: row.folder.name
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            HoverHandler { id: nameHover }
            ToolTip {
                visible: nameHover.hovered
                delay: 600
                text: row.folder.name
                // A folder named like markup is shown as written, as in the row itself.
                Component.onCompleted: contentItem.textFormat = Text.PlainText
            }
        }
    }
    RowLayout {
        spacing: 8
        AccessButton {
            folder: row.folder
            model: row.model
            host: row.host
        }
        IconButton {
            icon: "x"
            bordered: true
            label: qsTr("Remove %1").arg(row.folder.name)
            tooltip: qsTr("Remove folder")
            tooltipLayer: row.host ? row.host.tooltipLayer : null
            onClicked: row.model.removeFolder(row.folder.id)
        }
    }
}
