import QtQuick
import QtQuick.Window

// The one settings window: a borderless card that follows its content's height.
Window {
    id: window
    property var model
    // A compositor can draw the card's round corners and shadow over the desktop.
    property bool translucent: true
    property real screenLimit: 768
    readonly property alias view: view

    flags: Qt.Window | Qt.FramelessWindowHint
    color: translucent ? "transparent" : Theme.card
    title: qsTr("nelvo File Access")
    width: view.implicitWidth
    height: view.implicitHeight
    minimumWidth: width
    maximumWidth: width

    ConnectionView {
        id: view
        anchors.fill: parent
        model: window.model
        rounded: window.translucent
        screenLimit: window.screenLimit
        onCloseRequested: window.close()
        onMoveRequested: window.startSystemMove()
    }
}
