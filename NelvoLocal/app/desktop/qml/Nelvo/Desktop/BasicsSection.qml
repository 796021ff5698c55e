import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The connection's state: a badge, and under it guidance or a notice when there is one.
SectionBlock {
    // The settings card this part belongs to.
    property var card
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
                text: card.badge.text
                tone: card.badge.tone
                Accessible.role: Accessible.Indicator
            }
        }
        CardRow {
            objectName: "statusDetailRow"
            visible: card.detail !== ""
            Text {
                objectName: "statusDetail"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                text: card.detail
                font.pixelSize: 10
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            BusyIndicator {
                visible: card.model.connecting
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
        }
    }
}
