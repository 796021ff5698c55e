import QtQuick
import QtQuick.Layouts

// Opening at login, pausing and disconnecting, and the version line.
SectionBlock {
    // The settings card this part belongs to.
    property var card
    title: qsTr("Settings")
    RowGroup {
        SwitchRow {
            objectName: "launchAtLoginRow"
            title: qsTr("Open nelvo File Access at Login")
            subtitle: qsTr("Starts nelvo File Access automatically after the computer was shut down")
            checked: card.model.launchAtLogin
            onToggled: wanted => card.model.setLaunchAtLogin(wanted)
        }
        CardRow {
            visible: card.model.paired
            RowDescription {
                text: card.model.paused ? qsTr("Access to all local folders in nelvo is turned off")
                                        : qsTr("Turns off access to all local folders in nelvo temporarily")
            }
            PlainButton {
                objectName: "pauseButton"
                Layout.leftMargin: 4
                icon: card.model.paused ? "play" : "pause"
                title: card.model.paused ? qsTr("Resume nelvo File Access") : qsTr("Pause nelvo File Access")
                onClicked: card.model.togglePause()
            }
        }
        CardRow {
            visible: card.model.paired
            RowDescription {
                text: qsTr("Removes access between nelvo and this computer\npermanently. A new connection is possible at any time.")
            }
            PlainButton {
                objectName: "disconnectButton"
                Layout.leftMargin: 4
                icon: "unlink"
                title: qsTr("Disconnect from nelvo")
                onClicked: card.confirmingDisconnect = true
            }
        }
    }
    Text {
        width: parent.width
        height: Math.max(12, implicitHeight) + 4
        text: qsTr("%1 - Updates come with the nelvo desktop app.").arg(card.model.version)
        font.pixelSize: 10
        color: Theme.textSecondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
