import QtQuick
import QtQuick.Layouts

// The folders section's "Add" button: tinted, half transparent and inert while disabled.
Item {
    id: button
    readonly property bool hovering: hover.hovered
    signal clicked()

    implicitWidth: Math.max(64, line.implicitWidth + 20)
    implicitHeight: 32
    opacity: enabled ? 1.0 : 0.5
    activeFocusOnTab: enabled

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Add folder")
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onSpacePressed: clicked()

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.withOpacity(Theme.primary600, button.hovering && button.enabled ? 0.1 : 0.06)
    }
    RowLayout {
        id: line
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        NelvoIcon { name: "plus"; color: Theme.primary700 }
        Text {
            text: qsTr("Add")
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.primary700
        }
    }
    HoverHandler { id: hover; enabled: button.enabled }
    TapHandler { onTapped: button.clicked() }
}
