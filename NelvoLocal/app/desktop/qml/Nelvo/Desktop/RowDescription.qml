import QtQuick
import QtQuick.Layouts

// Small secondary text that wraps onto as many lines as it needs.
Text {
    Layout.fillWidth: true
    Layout.preferredWidth: 0
    font.pixelSize: 10
    color: Theme.textSecondary
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
}
