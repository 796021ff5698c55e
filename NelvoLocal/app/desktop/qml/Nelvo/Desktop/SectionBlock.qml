import QtQuick
import QtQuick.Layouts

// A titled section of the window, with an optional accessory at the end of its title line. Its
// content is stacked at the section's width.
Column {
    id: section
    property alias title: heading.text
    property Component trailing
    default property alias content: body.data

    width: parent ? parent.width : 0
    spacing: 12

    RowLayout {
        x: 8
        width: section.width - 16
        height: Math.max(24, implicitHeight)
        Text {
            id: heading
            Layout.leftMargin: 8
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
    Column {
        id: body
        x: 8
        width: section.width - 16
        spacing: 12
    }
}
