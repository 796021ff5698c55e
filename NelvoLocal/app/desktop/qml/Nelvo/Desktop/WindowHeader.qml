import QtQuick

// The window's title, what the companion does, and the close button.
Item {
    // The settings card this part belongs to.
    property var card
    width: parent.width
    height: Math.max(intro.height, 32)
    Column {
        id: intro
        x: 8
        width: parent.width - 8 - 8 - 32
        spacing: 8
        Row {
            height: 24
            spacing: 8
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 20 * 58.6513 / 72
                height: 20
                sourceSize: Qt.size(Math.ceil(width * 2), 40)
                source: "image://nelvo/logo/" + Theme.textPrimary.toString().substring(1)
                Accessible.ignored: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("nelvo File Access")
                font.pixelSize: 17
                font.bold: true
                color: Theme.textPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Text {
            width: parent.width
            text: qsTr("Grants access to nelvo AI and lets agents work with folders and files on your computer.")
            font.pixelSize: 14
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
    }
    IconButton {
        objectName: "closeButton"
        anchors.right: parent.right
        icon: "x"
        label: qsTr("Close")
        onClicked: card.cancel()
    }
}
