import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Rules.js" as Rules

// One level in the access pop-up; highlighted under the pointer unless disabled.
Item {
    id: option
    property string level
    property string title
    property bool selected
    // Shown on hover while the option is disabled: why it is.
    property string disabledHelp
    readonly property bool highlighted: hover.hovered && enabled
    signal chosen()

    implicitWidth: line.implicitWidth + 24
    implicitHeight: 32
    opacity: enabled ? 1.0 : 0.5

    Accessible.role: Accessible.MenuItem
    Accessible.name: title
    Accessible.selected: selected
    Accessible.onPressAction: if (enabled) chosen()

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: option.highlighted ? Theme.withOpacity(Theme.primary600, 0.06) : "transparent"
    }
    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 0
        NelvoIcon {
            Layout.rightMargin: 8
            name: Rules.accessIcon(option.level)
            color: option.highlighted ? Theme.primary700 : Theme.textPrimary
        }
        Text {
            text: option.title
            font.pixelSize: 14
            font.weight: Font.Medium
            color: option.highlighted ? Theme.primary700 : Theme.textPrimary
            maximumLineCount: 1
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
        NelvoIcon {
            visible: option.selected
            name: "check"
            color: Theme.primary700
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: option.chosen() }
}
