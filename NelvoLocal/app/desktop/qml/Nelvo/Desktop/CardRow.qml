import QtQuick
import QtQuick.Layouts

// One row of a group: at least 56 high, padded 16 at both ends, on the card colour.
Rectangle {
    default property alias content: line.data
    property alias spacing: line.spacing

    width: parent ? parent.width : 0
    height: Math.max(56, line.implicitHeight + 16)
    color: Theme.card

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8
    }
}
