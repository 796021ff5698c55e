import QtQuick
import "Rules.js" as Rules

// Over the whole content column: the open access pop-up next to its button, and behind it a
// transparent layer that closes it on any click outside.
Item {
    id: popupLayer
    property var host
    property var model
    // The open button, while its folder is still in the model.
    readonly property var anchorItem: host.accessAnchor
    readonly property var folder: {
        if (!anchorItem)
            return null
        var folders = model.folders
        for (var i = 0; i < folders.length; ++i)
            if (folders[i].id === anchorItem.folder.id)
                return folders[i]
        return null
    }
    readonly property bool open: folder !== null
    readonly property var placement: open
        ? Rules.popupPlacement(anchorItem.mapToItem(popupLayer, 0, 0, anchorItem.width,
                                                     anchorItem.height), popupLayer.height)
        : null

    MouseArea {
        anchors.fill: parent
        visible: popupLayer.open
        onClicked: popupLayer.host.openAccessMenu = ""
    }
    AccessPopup {
        objectName: "accessPopup"
        visible: popupLayer.open
        folder: popupLayer.folder || { id: "", name: "", access: "" }
        model: popupLayer.model
        x: popupLayer.placement ? popupLayer.placement.x : 0
        y: popupLayer.placement ? popupLayer.placement.y : 0
    }
}
