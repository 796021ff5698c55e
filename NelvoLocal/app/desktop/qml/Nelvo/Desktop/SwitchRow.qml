import QtQuick
import QtQuick.Layouts

// A row with a title, a subtitle and a switch that the title names.
CardRow {
    id: row
    property alias title: titleText.text
    property alias subtitle: subtitleText.text
    property alias checked: toggle.checked
    signal toggled(bool wanted)

    ColumnLayout {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        spacing: 0
        Text {
            id: titleText
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.preferredHeight: 16
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
        Text {
            id: subtitleText
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.preferredHeight: 12
            font.pixelSize: 10
            color: Theme.textSecondary
            elide: Text.ElideRight
        }
    }
    NelvoSwitch {
        id: toggle
        Layout.leftMargin: 4
        label: row.title
        onToggled: wanted => row.toggled(wanted)
    }
}
