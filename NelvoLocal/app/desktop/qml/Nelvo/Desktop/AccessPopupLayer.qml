import QtQuick
import "Layout.js" as Layout

// Over the whole content column: the open access pop-up next to its button, and behind it a
// transparent layer that closes it on any click outside.
Item {
    id: layer
    property var view
    property var model
    // The open button, while its folder is still in the model.
    readonly property var anchorItem: view.accessAnchor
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
        ? Layout.popupPlacement(anchorItem.mapToItem(layer, 0, 0, anchorItem.width,
                                                     anchorItem.height), layer.height)
        : null

    MouseArea {
        anchors.fill: parent
        visible: layer.open
        onClicked: layer.view.openAccessMenu = ""
    }
    AccessPopup {
        objectName: "accessPopup"
        visible: layer.open
        folder: layer.folder || { id: "", name: "", access: "" }
        model: layer.model
        x: layer.placement ? layer.placement.x : 0
        y: layer.placement ? layer.placement.y : 0
    }
}
