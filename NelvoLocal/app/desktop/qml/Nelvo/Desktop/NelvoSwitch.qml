import QtQuick
import Qt5Compat.GraphicalEffects

// An on/off switch. It shows `checked` and only asks for a change: the owner decides.
Item {
    id: control
    property bool checked
    property string label
    signal toggled(bool wanted)

    implicitWidth: 40
    implicitHeight: 24
    activeFocusOnTab: true

    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: toggled(!checked)
    Keys.onSpacePressed: toggled(!checked)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? Theme.primary600 : Theme.border
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        id: knob
        width: 20
        height: 20
        radius: 10
        y: 2
        x: control.checked ? control.width - width - 2 : 2
        color: "white"
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        layer.enabled: true
        layer.effect: DropShadow {
            verticalOffset: 1.5
            radius: 3
            samples: 7
            color: Qt.rgba(0, 0, 0, 0.16)
            transparentBorder: true
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: control.toggled(!control.checked)
    }
}
