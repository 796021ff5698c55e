import QtQuick

// A button of a question: outlined, or filled in `tint` for the confirming choice.
Rectangle {
    id: button
    property alias text: label.text
    property bool filled
    property color tint: Theme.primary600
    signal clicked()

    implicitWidth: Math.max(80, label.implicitWidth + 24)
    implicitHeight: 32
    radius: 10
    color: filled ? (hover.hovered ? Qt.darker(tint, 1.1) : tint)
                  : (hover.hovered ? Theme.hover : "transparent")
    border.width: filled ? 0 : 1
    border.color: Theme.border

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()

    Text {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: button.filled ? "white" : Theme.textSecondary
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.clicked() }
}
