import QtQuick
import QtQuick.Layouts

// A titled section of the window, with an optional accessory at the end of its title line.
ColumnLayout {
    id: section
    property alias title: heading.text
    property Component trailing
    default property alias content: body.data

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        Layout.leftMargin: 16
        Layout.rightMargin: 8
        Layout.minimumHeight: 24
        Text {
            id: heading
            Layout.preferredHeight: 24
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 17
            font.bold: true
            color: Theme.textPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        Loader { sourceComponent: section.trailing }
    }
    ColumnLayout {
        id: body
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        spacing: 12
    }
}
