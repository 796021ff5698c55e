import QtQuick
import Qt5Compat.GraphicalEffects

// A dark bubble with its arrow underneath; the arrow moves right by `arrowShift` so it keeps
// pointing at its control when the bubble had to move left.
Item {
    id: tip
    property alias text: label.text
    property real arrowShift: 0

    // The bubble is 36 high, the arrow's square frame 11.314; they overlap by 6.
    implicitWidth: bubble.width
    implicitHeight: 36 - 6 + 11.314

    layer.enabled: true
    layer.effect: DropShadow {
        verticalOffset: 5
        radius: 10
        samples: 21
        color: Theme.withOpacity(Theme.shadow, 0.08)
        transparentBorder: true
    }

    Item {
        width: 11.314
        height: 11.314
        x: (tip.width - width) / 2 + tip.arrowShift
        y: 36 - 6
        NelvoIcon {
            anchors.centerIn: parent
            name: "tooltip-arrow"
            color: Theme.tooltip
            size: 8
            rotation: 45
        }
    }
    Rectangle {
        id: bubble
        width: label.implicitWidth + 32
        height: 36
        radius: 12
        color: Theme.tooltip
        Text {
            id: label
            anchors.centerIn: parent
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: "white"
            maximumLineCount: 1
        }
    }
}
