import QtQuick
import "Rules.js" as Rules

// Draws the tooltips of the controls under the pointer over the whole content column, never in
// the way of a click. Controls publish themselves with their text and withdraw when left.
Item {
    id: tips
    // [{item, text}], in the order they were published.
    property var published: []
    // A control that went away (its row removed, the window closing) shows nothing.
    readonly property var shown: Rules.distinctByText(published.filter(a => a.item))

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
        return Rules.tooltipWidth(metrics.advanceWidth)
    }

    TextMetrics {
        id: metrics
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    Repeater {
        model: tips.shown
        Tooltip {
            readonly property var rect: modelData.item.mapToItem(tips, 0, 0, modelData.item.width,
                                                                 modelData.item.height)
            readonly property var place: Rules.tooltipPlacement(rect, tips.widthFor(modelData.text),
                                                                 tips.width)
            text: modelData.text
            arrowShift: place.arrowShift
            x: place.centerX - width / 2
            y: place.centerY - height / 2
        }
    }
}
