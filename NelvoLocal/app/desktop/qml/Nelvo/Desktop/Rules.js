.pragma library
// The window's placement and status rules, kept apart from the items so tests can check them.

// Tooltips keep 8 points from the column's right edge; the arrow still points at the control.
var tooltipMargin = 8
// From a control's top edge to the tooltip's centre: the 10.686 gap plus half of the bubble with
// its arrow (36 - 6 + 11.314) / 2.
var tooltipRise = 10.686 + 20.657

function tooltipPlacement(anchor, tooltipWidth, columnWidth) {
    var midX = anchor.x + anchor.width / 2
    var overflow = Math.max(0, midX + tooltipWidth / 2 - (columnWidth - tooltipMargin))
    return { centerX: midX - overflow, centerY: anchor.y - tooltipRise, arrowShift: overflow }
}

// One tooltip per text, in the order the anchors came.
function distinctByText(anchors) {
    var seen = {}
    var result = []
    for (var i = 0; i < anchors.length; ++i) {
        if (seen[anchors[i].text])
            continue
        seen[anchors[i].text] = true
        result.push(anchors[i])
    }
    return result
}

var popupHeight = 114
var popupGap = 4

// Below the button when the column has room for the whole pop-up there, else above it.
function popupPlacement(anchor, columnHeight) {
    var below = columnHeight >= anchor.y + anchor.height + popupGap + popupHeight
    return {
        x: anchor.x - 8,
        y: below ? anchor.y + anchor.height + popupGap : anchor.y - popupGap - popupHeight,
        below: below
    }
}

// The access button fits the widest level title, and is never narrower than 134.
function accessWidth(titleWidths) {
    var widest = 0
    for (var i = 0; i < titleWidths.length; ++i)
        widest = Math.max(widest, Math.ceil(titleWidths[i]))
    return Math.max(widest + 64, 134)
}

function tooltipWidth(textWidth) {
    return Math.ceil(textWidth) + 32
}

// The status badge: "yellow", "green", "orange" or "grey" and its text.
function statusBadge(state) {
    if (state.paired) {
        if (state.paused)
            return { text: qsTr("Paused"), tone: "yellow" }
        if (state.online)
            return { text: qsTr("Connected"), tone: "green" }
        return { text: qsTr("Offline"), tone: "orange" }
    }
    if (state.connecting)
        return { text: qsTr("Connecting"), tone: "grey" }
    return { text: qsTr("Not connected"), tone: "grey" }
}

// The line under the badge: guidance while nothing is connected, a notice verbatim, else none.
function statusDetail(state) {
    if (!state.paired && !state.connecting && !state.loading
            && state.status === state.notConnectedText)
        return qsTr("In the nelvo desktop app, open an AI chat and choose + → Local folder → Add, then Connect this computer.")
    if (state.statusIsRoutine)
        return ""
    return state.status
}

var maxFolders = 16
var rowsBeforeScrolling = 6
// Six rows of 56 and their five 1-point separators.
var folderScrollHeight = 341

var accessLevels = ["view", "edit", "full"]

function accessIcon(level) {
    return { view: "eye", edit: "pencil", full: "lock-open" }[level] || ""
}
