pragma Singleton
import QtQuick
import Nelvo.Platform

// The palette, in light and dark, following the desktop's colour scheme.
QtObject {
    readonly property bool dark: Appearance.dark

    readonly property color card: dark ? "#23282F" : "#FFFFFF"
    readonly property color hover: dark ? "#2A3038" : "#F7F7F8"
    readonly property color border: dark ? "#3B414B" : "#D2D8E1"
    readonly property color textPrimary: dark ? "#D5DAE1" : "#303F51"
    readonly property color textSecondary: dark ? "#8E939A" : "#68788D"
    readonly property color primary600: "#7D65FF"
    readonly property color primary700: dark ? "#A595FF" : "#6750E1"
    readonly property color green: dark ? "#45E59F" : "#00D188"
    readonly property color green700: dark ? "#45E59F" : "#00B474"
    readonly property color yellow700: dark ? "#FFD466" : "#C78800"
    readonly property color orange700: dark ? "#FF7666" : "#E04C1A"
    readonly property color tooltip: dark ? "#0E1116" : "#161C24"
    readonly property color shadow: dark ? "#000000" : "#142D52"

    function badgeText(tone) {
        switch (tone) {
        case "green": return green700
        case "yellow": return yellow700
        case "orange": return orange700
        default: return textSecondary
        }
    }
    function badgeTint(tone) {
        switch (tone) {
        case "green": return green
        case "yellow": return yellow700
        case "orange": return orange700
        default: return textSecondary
        }
    }
    function withOpacity(colour, opacity) {
        return Qt.rgba(colour.r, colour.g, colour.b, opacity)
    }
}
