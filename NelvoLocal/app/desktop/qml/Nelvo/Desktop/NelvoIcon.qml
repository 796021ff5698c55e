import QtQuick

// A named monochrome icon drawn in one colour.
Image {
    property string name
    property color color
    property real size: 16

    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    smooth: true
    source: name ? "image://nelvo/icon/" + name + "/" + color.toString().substring(1) : ""
    Accessible.ignored: true
}
