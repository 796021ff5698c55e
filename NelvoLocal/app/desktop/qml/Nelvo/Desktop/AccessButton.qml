import QtQuick
import QtQuick.Layouts
import "Rules.js" as Rules

// Shows a folder's access level and opens or closes its access pop-up.
Item {
    id: button
    property var folder
    property var model
    property var host
    readonly property bool isOpen: host !== null && host !== undefined
                                   && host.openAccessMenu === folder.id
    readonly property string access: folder.access

    implicitWidth: host ? host.accessWidth : 134
    implicitHeight: 32
    Layout.preferredWidth: implicitWidth
    Layout.preferredHeight: 32
    activeFocusOnTab: true

    Accessible.role: Accessible.ComboBox
    Accessible.name: qsTr("Access to %1").arg(folder.name)
    Accessible.description: title.text
    Accessible.selected: isOpen
    Accessible.onPressAction: toggle()
    Keys.onSpacePressed: toggle()

    function toggle() {
        host.openAccessMenu = isOpen ? "" : folder.id
    }

    onIsOpenChanged: publish()
    Component.onCompleted: publish()
    Component.onDestruction: if (host && host.accessAnchor === button) host.accessAnchor = null
    function publish() {
        if (!host)
            return
        if (isOpen)
            host.accessAnchor = button
        else if (host.accessAnchor === button)
            host.accessAnchor = null
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: button.isOpen ? Theme.hover : "transparent"
    }
    HoverBackground { hovered: hover.hovered; active: button.enabled }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Theme.border
    }
    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        NelvoIcon { name: Rules.accessIcon(button.access); color: Theme.textSecondary }
        Text {
            id: title
            text: button.model.accessTitles[button.access] || ""
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            maximumLineCount: 1
        }
        Item { Layout.fillWidth: true }
        NelvoIcon { name: "chevrons-up-down"; color: Theme.textSecondary }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.toggle() }
}
