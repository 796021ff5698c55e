import QtQuick
import QtQuick.Layouts

// A question in the window's style: a message, its detail and two buttons, confirming first.
Rectangle {
    id: card
    property alias message: messageText.text
    property alias detail: detailText.text
    property alias confirmText: confirmLabel.text
    property alias declineText: declineLabel.text
    property bool destructive
    signal confirmed()
    signal declined()

    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48
    radius: 24
    color: Theme.card
    border.width: 1
    border.color: Theme.border

    Accessible.role: Accessible.Dialog
    Accessible.name: message

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Text {
            id: messageText
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            font.pixelSize: 17
            font.bold: true
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            id: detailText
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            visible: text !== ""
            font.pixelSize: 14
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.topMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "declineButton"
                implicitWidth: Math.max(80, declineLabel.implicitWidth + 24)
                implicitHeight: 32
                radius: 10
                color: declineHover.hovered ? Theme.hover : "transparent"
                border.width: 1
                border.color: Theme.border
                Accessible.role: Accessible.Button
                Accessible.name: declineLabel.text
                Accessible.onPressAction: card.declined()
                Text {
                    id: declineLabel
                    anchors.centerIn: parent
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.textSecondary
                }
                HoverHandler { id: declineHover }
                TapHandler { onTapped: card.declined() }
            }
            Rectangle {
                objectName: "confirmButton"
                implicitWidth: Math.max(80, confirmLabel.implicitWidth + 24)
                implicitHeight: 32
                radius: 10
                readonly property color tint: card.destructive ? Theme.orange700 : Theme.primary600
                color: confirmHover.hovered ? Qt.darker(tint, 1.1) : tint
                Accessible.role: Accessible.Button
                Accessible.name: confirmLabel.text
                Accessible.onPressAction: card.confirmed()
                Text {
                    id: confirmLabel
                    anchors.centerIn: parent
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: "white"
                }
                HoverHandler { id: confirmHover }
                TapHandler { onTapped: card.confirmed() }
            }
        }
    }
}
