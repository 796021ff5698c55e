import QtQuick
import "Layout.js" as Layout

// Draws the tooltips of the controls under the pointer over the whole content column, never in
// the way of a click. Controls publish themselves with their text and withdraw when left.
Item {
    id: layer
    // [{item, text}], in the order they were published.
    property var published: []
    readonly property var shown: Layout.distinctByText(published)

    function publish(item, text) {
        var list = published.filter(a => a.item !== item)
        list.push({ item: item, text: text })
        published = list
    }
    function withdraw(item) {
        if (published.some(a => a.item === item))
            published = published.filter(a => a.item !== item)
    }
    function widthFor(text) {
        metrics.text = text
        return Layout.tooltipWidth(metrics.advanceWidth)
    }

    TextMetrics {
        id: metrics
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    Repeater {
        model: layer.shown
        Tooltip {
            readonly property var rect: modelData.item.mapToItem(layer, 0, 0, modelData.item.width,
                                                                 modelData.item.height)
            readonly property var place: Layout.tooltipPlacement(rect, layer.widthFor(modelData.text),
                                                                 layer.width)
            text: modelData.text
            arrowShift: place.arrowShift
            x: place.centerX - width / 2
            y: place.centerY - height / 2
        }
    }
}
