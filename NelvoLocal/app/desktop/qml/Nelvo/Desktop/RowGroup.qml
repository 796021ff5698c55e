import QtQuick
import Qt5Compat.GraphicalEffects

// Rows on one rounded frame: the 1-point gaps between the opaque rows draw the separators and the
// 1-point margin the outline.
Rectangle {
    default property alias rows: column.data

    width: parent ? parent.width : 0
    height: column.height + 2
    radius: 16
    color: Theme.border

    Item {
        x: 1
        y: 1
        width: parent.width - 2
        height: column.height
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: column.width
                height: column.height
                radius: 15
            }
        }
        Column {
            id: column
            width: parent.width
            spacing: 1
        }
    }
}
