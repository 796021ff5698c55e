import QtQuick
import QtQuick.Layouts

// A secondary button: outlined, with an icon and a title.
Item {
    id: button
    property string icon
    property alias title: label.text
    signal clicked()

    implicitWidth: Math.max(64, line.implicitWidth + 20)
    implicitHeight: 32
    Layout.preferredWidth: implicitWidth
    Layout.preferredHeight: 32
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: clicked()
    Keys.onSpacePressed: clicked()

    HoverBackground { hovered: hover.hovered; active: button.enabled }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Theme.border
    }
    RowLayout {
        id: line
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        NelvoIcon { name: button.icon; color: Theme.textSecondary }
        Text {
            id: label
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.textSecondary
            maximumLineCount: 1
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.clicked() }
}
