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

                WindowHeader { card: view }
                BasicsSection { card: view }
                FoldersSection { card: view }
                SettingsSection { card: view }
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
