import QtQuick
import QtQuick.Window

// The one settings window: a borderless card that follows its content's height.
Window {
    id: window
    property var model
    // A compositor can draw the card's round corners and shadow over the desktop.
    property bool translucent: true
    property alias screenLimit: view.screenLimit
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
        onCloseRequested: window.close()
        onMoveRequested: window.startSystemMove()
    }
}
