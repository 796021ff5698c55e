import QtQuick
import QtQuick.Window

// A question the companion puts to the user, in the window's style. Escape declines.
Window {
    id: window
    property bool translucent: true
    property alias message: card.message
    property alias detail: card.detail
    property alias confirmText: card.confirmText
    property alias declineText: card.declineText
    signal answered(bool confirmed)

    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    color: translucent ? "transparent" : Theme.card
    title: card.message
    width: card.implicitWidth
    height: card.implicitHeight

    ConfirmCard {
        id: card
        objectName: "questionCard"
        anchors.fill: parent
        radius: window.translucent ? 24 : 0
        onConfirmed: window.answered(true)
        onDeclined: window.answered(false)
        MouseArea {
            z: -1
            anchors.fill: parent
            onPressed: window.startSystemMove()
        }
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.answered(false)
    }
}
