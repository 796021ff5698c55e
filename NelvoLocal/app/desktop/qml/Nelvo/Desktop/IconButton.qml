import QtQuick

// A 32 × 32 icon button, optionally outlined, with an optional tooltip shown above it.
Item {
    id: button
    property string icon
    property bool bordered
    property string label
    property string tooltip
    // The layer that draws tooltips for the window; none shows no tooltip.
    property var tooltipLayer
    readonly property bool hovering: hover.hovered
    signal clicked()

    implicitWidth: 32
    implicitHeight: 32
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: clicked()
    Keys.onSpacePressed: clicked()

    onHoveringChanged: publishTooltip()
    onTooltipChanged: publishTooltip()
    Component.onDestruction: if (tooltipLayer) tooltipLayer.withdraw(button)

    function publishTooltip() {
        if (!tooltipLayer)
            return
        if (hovering && tooltip)
            tooltipLayer.publish(button, tooltip)
        else
            tooltipLayer.withdraw(button)
    }

    HoverBackground { hovered: button.hovering; active: button.enabled }
    Rectangle {
        anchors.fill: parent
        visible: button.bordered
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Theme.border
    }
    NelvoIcon {
        anchors.centerIn: parent
        name: button.icon
        color: Theme.textSecondary
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.clicked() }
}
