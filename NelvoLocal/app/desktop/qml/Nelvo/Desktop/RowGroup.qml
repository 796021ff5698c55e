import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects

// Rows on one rounded frame: the 1-point gaps between the opaque rows draw the separators and the
// 1-point margin the outline.
Rectangle {
    default property alias rows: column.data

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2
    radius: 16
    color: Theme.border

    Item {
        anchors.fill: parent
        anchors.margins: 1
        implicitHeight: column.implicitHeight
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: column.width
                height: column.height
                radius: 15
            }
        }
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 1
        }
    }
}
