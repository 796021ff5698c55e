import QtQuick

// The highlight behind a control under the pointer; none while the control is disabled.
Rectangle {
    property bool hovered
    property bool active: true
    anchors.fill: parent
    radius: 10
    color: hovered && active ? Theme.hover : "transparent"
}
