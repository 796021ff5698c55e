import QtQuick

// A question in the window's style: a message, its detail and two buttons, confirming first.
Rectangle {
    id: card
    property alias message: messageText.text
    property alias detail: detailText.text
    property string confirmText
    property string declineText
    property bool destructive
    signal confirmed()
    signal declined()

    implicitWidth: 400
    implicitHeight: column.height + 48
    radius: 24
    color: Theme.card
    border.width: 1
    border.color: Theme.border

    Accessible.role: Accessible.Dialog
    Accessible.name: message

    Column {
        id: column
        x: 24
        y: 24
        width: card.width - 48
        spacing: 12
        Text {
            id: messageText
            width: parent.width
            font.pixelSize: 17
            font.bold: true
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            id: detailText
            width: parent.width
            visible: text !== ""
            font.pixelSize: 14
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 8 }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogButton {
                objectName: "declineButton"
                text: card.declineText
                onClicked: card.declined()
            }
            DialogButton {
                objectName: "confirmButton"
                text: card.confirmText
                filled: true
                tint: card.destructive ? Theme.orange700 : Theme.primary600
                onClicked: card.confirmed()
            }
        }
    }
}
