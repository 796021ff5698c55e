import QtQuick
import QtQuick.Window

// A question the companion puts to the user, in the window's style. Escape declines.
Window {
    id: window
    property bool translucent: true
    property string message
    property string detail
    property string confirmText
    property string declineText
    signal answered(bool confirmed)

    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    color: translucent ? "transparent" : Theme.card
    title: message
    width: card.implicitWidth
    height: card.implicitHeight

    ConfirmCard {
        id: card
        objectName: "questionCard"
        message: window.message
        detail: window.detail
        confirmText: window.confirmText
        declineText: window.declineText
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
