import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects

// The three access levels of one folder. Full access is unavailable until the safety check has
// passed; hovering it then says why.
Rectangle {
    id: popup
    property var folder
    property var model
    signal closeRequested()

    implicitWidth: Math.max(150, column.implicitWidth + 16)
    implicitHeight: column.implicitHeight + 16
    radius: 16
    color: Theme.card
    border.width: 1
    border.color: Theme.border

    Accessible.role: Accessible.PopupMenu
    Accessible.name: qsTr("Access to %1").arg(folder.name)

    layer.enabled: true
    layer.effect: DropShadow {
        verticalOffset: 8
        radius: 16
        samples: 33
        color: Theme.withOpacity(Theme.shadow, 0.1)
        transparentBorder: true
    }

    ColumnLayout {
        id: column
        x: 8
        y: 8
        width: popup.width - 16
        spacing: 0
        Repeater {
            model: ["view", "edit", "full"]
            Item {
                id: slot
                readonly property bool available: modelData !== "full" || popup.model.commandsAvailable
                // Why the option is off, in the model's words.
                readonly property string help: available ? "" : popup.model.commandStatus
                Layout.fillWidth: true
                implicitWidth: option.implicitWidth
                implicitHeight: option.implicitHeight
                objectName: "option-" + modelData
                AccessOption {
                    id: option
                    anchors.fill: parent
                    enabled: slot.available
                    level: modelData
                    title: popup.model.accessTitles[modelData] || ""
                    selected: popup.folder.access === modelData
                    onChosen: popup.model.setAccess(popup.folder.id, modelData)
                }
                HoverHandler { id: helpHover; enabled: !slot.available }
                ToolTip.visible: helpHover.hovered && slot.help !== ""
                ToolTip.text: slot.help
                ToolTip.delay: 300
            }
        }
    }
}
