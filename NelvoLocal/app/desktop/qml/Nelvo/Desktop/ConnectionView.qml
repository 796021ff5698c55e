import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Rules.js" as Rules

// The whole settings window: header, status, folders and settings on one card that is as tall as
// its content up to the screen's limit, and scrolls beyond it.
Rectangle {
    id: view
    property var model
    // The tallest the card may be: the screen's usable height less a margin.
    property real screenLimit: 768
    // Round corners need a compositor; without one the card is drawn square.
    property bool rounded: true

    // The folder id whose access pop-up is open, or "".
    property string openAccessMenu: ""
    // The access button of the open pop-up, published by the button itself.
    property var accessAnchor: null
    property bool confirmingDisconnect: false
    readonly property alias tooltipLayer: tooltips
    readonly property real contentHeight: columnArea.height
    readonly property int folderCount: model.folders.length
    // One width for every access button, from the widest level title.
    readonly property real accessWidth: Rules.accessWidth([viewTitle.advanceWidth,
                                                            editTitle.advanceWidth,
                                                            fullTitle.advanceWidth])
    readonly property var badge: Rules.statusBadge(model)
    readonly property string detail: Rules.statusDetail(model)

    signal closeRequested()
    signal moveRequested()

    // Escape and the close button: the confirmation first, then the pop-up, then the window.
    function cancel() {
        if (confirmingDisconnect)
            confirmingDisconnect = false
        else if (openAccessMenu !== "")
            openAccessMenu = ""
        else
            closeRequested()
    }
    function confirmDisconnect() {
        if (!confirmingDisconnect)
            return
        confirmingDisconnect = false
        model.disconnect()
    }

    implicitWidth: 560
    implicitHeight: Math.min(contentHeight, screenLimit)
    radius: rounded ? 24 : 0
    color: Theme.card
    clip: true

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: view.cancel()
    }
    Connections {
        target: view.model
        function onAccessSet(id) {
            if (view.openAccessMenu === id)
                view.openAccessMenu = ""
        }
    }
    TextMetrics { id: viewTitle; font.pixelSize: 12; font.weight: Font.DemiBold; text: view.model.accessTitles.view || "" }
    TextMetrics { id: editTitle; font.pixelSize: 12; font.weight: Font.DemiBold; text: view.model.accessTitles.edit || "" }
    TextMetrics { id: fullTitle; font.pixelSize: 12; font.weight: Font.DemiBold; text: view.model.accessTitles.full || "" }

    Flickable {
        id: scroll
        objectName: "windowScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: columnArea.height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: scroll.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

        Item {
            id: columnArea
            width: 560
            height: column.height + 32

            // Dragging the card's background moves the window, on Wayland too.
            MouseArea {
                anchors.fill: parent
                onPressed: view.moveRequested()
            }

            Column {
                id: column
                x: 16
                y: 16
                width: 528
                spacing: 32

                Item {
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
                        onClicked: view.cancel()
                    }
                }
                SectionBlock {
                    title: qsTr("Basics information")
                    RowGroup {
                        CardRow {
                            Text {
                                text: qsTr("Status")
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Theme.textPrimary
                            }
                            Item { Layout.fillWidth: true; Layout.minimumWidth: 16 }
                            Badge {
                                objectName: "statusBadge"
                                text: view.badge.text
                                tone: view.badge.tone
                                Accessible.role: Accessible.Indicator
                            }
                        }
                        CardRow {
                            objectName: "statusDetailRow"
                            visible: view.detail !== ""
                            Text {
                                objectName: "statusDetail"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 0
                                text: view.detail
                                font.pixelSize: 10
                                color: Theme.textSecondary
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                            }
                            BusyIndicator {
                                visible: view.model.connecting
                                running: visible
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 20
                            }
                        }
                    }
                }
                SectionBlock {
                    title: qsTr("Folders nelvo can use")
                    trailing: AddButton {
                        objectName: "addButton"
                        enabled: view.folderCount < Rules.maxFolders
                        onClicked: view.model.addFolder()
                    }
                    RowGroup {
                        CardRow {
                            visible: view.folderCount === 0
                            Text {
                                Layout.leftMargin: 4
                                text: qsTr("No folders yet.")
                                font.pixelSize: 14
                                color: Theme.textSecondary
                            }
                            Item { Layout.fillWidth: true }
                        }
                        Flickable {
                            id: folderScroll
                            objectName: "folderScroll"
                            readonly property bool scrolls: view.folderCount > Rules.rowsBeforeScrolling
                            visible: view.folderCount > 0
                            width: parent.width
                            height: scrolls ? Rules.folderScrollHeight : folderColumn.height
                            contentWidth: width
                            contentHeight: folderColumn.height
                            interactive: scrolls
                            boundsBehavior: Flickable.StopAtBounds
                            clip: true
                            ScrollBar.vertical: ScrollBar { policy: folderScroll.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
                            onContentYChanged: view.openAccessMenu = ""
                            Column {
                                id: folderColumn
                                width: folderScroll.width
                                spacing: 1
                                Repeater {
                                    model: view.model.folders
                                    FolderRow {
                                        folder: modelData
                                        model: view.model
                                        host: view
                                    }
                                }
                            }
                        }
                    }
                }
                SectionBlock {
                    title: qsTr("Settings")
                    RowGroup {
                        SwitchRow {
                            objectName: "launchAtLoginRow"
                            title: qsTr("Open nelvo File Access at Login")
                            subtitle: qsTr("Starts nelvo File Access automatically after the computer was shut down")
                            checked: view.model.launchAtLogin
                            onToggled: wanted => view.model.setLaunchAtLogin(wanted)
                        }
                        CardRow {
                            visible: view.model.paired
                            RowDescription {
                                text: view.model.paused ? qsTr("Access to all local folders in nelvo is turned off")
                                                        : qsTr("Turns off access to all local folders in nelvo temporarily")
                            }
                            PlainButton {
                                objectName: "pauseButton"
                                Layout.leftMargin: 4
                                icon: view.model.paused ? "play" : "pause"
                                title: view.model.paused ? qsTr("Resume nelvo File Access") : qsTr("Pause nelvo File Access")
                                onClicked: view.model.togglePause()
                            }
                        }
                        CardRow {
                            visible: view.model.paired
                            RowDescription {
                                text: qsTr("Removes access between nelvo and this computer\npermanently. A new connection is possible at any time.")
                            }
                            PlainButton {
                                objectName: "disconnectButton"
                                Layout.leftMargin: 4
                                icon: "unlink"
                                title: qsTr("Disconnect from nelvo")
                                onClicked: view.confirmingDisconnect = true
                            }
                        }
                    }
                    Text {
                        width: parent.width
                        height: Math.max(12, implicitHeight) + 4
                        text: qsTr("%1 - Updates come with the nelvo desktop app.").arg(view.model.version)
                        font.pixelSize: 10
                        color: Theme.textSecondary
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                }
            }

            TooltipLayer {
                id: tooltips
                objectName: "tooltipLayer"
                anchors.fill: parent
            }
            AccessPopupLayer {
                objectName: "accessPopupLayer"
                anchors.fill: parent
                host: view
                model: view.model
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: view.confirmingDisconnect
        color: Theme.withOpacity("#000000", Theme.dark ? 0.4 : 0.2)
        MouseArea { anchors.fill: parent; onClicked: view.confirmingDisconnect = false }
        ConfirmCard {
            objectName: "disconnectConfirmation"
            anchors.centerIn: parent
            width: 440
            message: qsTr("Disconnect this computer?")
            detail: qsTr("nelvo AI can no longer use folders on this computer, and nelvo File Access quits. To connect again, choose Connect this computer in the nelvo desktop app.")
            confirmText: qsTr("Disconnect")
            declineText: qsTr("Cancel")
            destructive: true
            onConfirmed: view.confirmDisconnect()
            onDeclined: view.confirmingDisconnect = false
        }
    }
}
