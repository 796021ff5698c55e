import QtQuick

// A short state word on a tinted rounded background: tone "green", "yellow", "orange" or "grey".
Rectangle {
    id: badge
    property alias text: label.text
    property string tone: "grey"
    readonly property color tint: Theme.badgeTint(tone)
    readonly property color textColor: Theme.badgeText(tone)

    implicitWidth: label.implicitWidth + 14
    implicitHeight: 24
    radius: 8
    color: Theme.withOpacity(tint, 0.06)
    border.width: 1
    border.color: Theme.withOpacity(tint, 0.1)

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: badge.textColor
        maximumLineCount: 1
    }
}
