import QtQuick

// A named monochrome icon drawn in one colour, `size` square.
Item {
    property string name
    property color color
    property real size: 16

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(Math.ceil(parent.size * 2), Math.ceil(parent.size * 2))
        smooth: true
        source: parent.name ? "image://nelvo/icon/" + parent.name + "/" + parent.color.toString().substring(1) : ""
    }
}
