import QtQuick
import QtTest
import Nelvo.Desktop
import "qrc:/nelvo/Nelvo/Desktop/Rules.js" as Rules

// The window's placement and status rules, where a slip moves a bubble or hides a notice.
TestCase {
    name: "Placement"

    function test_tooltip_pulled_in_from_the_right_edge() {
        // A control centred at x 540 with a tooltip 100 wide overflows 540 + 50 - 552 = 38.
        var place = Rules.tooltipPlacement({ x: 524, y: 200, width: 32, height: 32 }, 100, 560)
        compare(place.arrowShift, 38)
        compare(place.centerX, 502)
        fuzzyCompare(place.centerY, 200 - 10.686 - 20.657, 0.001)
    }

    function test_tooltip_left_alone_away_from_the_edge() {
        var place = Rules.tooltipPlacement({ x: 100, y: 50, width: 32, height: 32 }, 100, 560)
        compare(place.arrowShift, 0)
        compare(place.centerX, 116)
    }

    function test_one_tooltip_per_text() {
        var shown = Rules.distinctByText([{ text: "Remove folder" }, { text: "Remove folder" },
                                           { text: "Other" }])
        compare(shown.length, 2)
    }

    function test_popup_side_data() {
        // A button whose bottom edge is at 400: the pop-up needs 4 + 114 = 118 below it.
        return [
            { tag: "exactly 118 below", height: 518, below: true, y: 404 },
            { tag: "117 below", height: 517, below: false, y: 368 - 4 - 114 },
        ]
    }
    function test_popup_side(data) {
        var place = Rules.popupPlacement({ x: 300, y: 368, width: 134, height: 32 }, data.height)
        compare(place.below, data.below)
        compare(place.y, data.y)
        compare(place.x, 292)
    }

    function test_access_width_data() {
        return [
            { tag: "short titles keep the floor", widths: [40, 45.2, 60], width: 134 },
            { tag: "a long title grows it", widths: [40, 90.3, 60], width: 155 },
        ]
    }
    function test_access_width(data) {
        compare(Rules.accessWidth(data.widths), data.width)
    }

    function test_badge_data() {
        return [
            { tag: "paused", state: { paired: true, paused: true, online: true }, text: "Paused", tone: "yellow" },
            { tag: "connected", state: { paired: true, paused: false, online: true }, text: "Connected", tone: "green" },
            { tag: "offline", state: { paired: true, paused: false, online: false }, text: "Offline", tone: "orange" },
            { tag: "pairing", state: { paired: false, paused: true, connecting: true }, text: "Connecting", tone: "grey" },
            { tag: "not paired", state: { paired: false, connecting: false }, text: "Not connected", tone: "grey" },
        ]
    }
    function test_badge(data) {
        var badge = Rules.statusBadge(data.state)
        compare(badge.text, data.text)
        compare(badge.tone, data.tone)
    }

    function test_badge_tones_data() {
        return [
            { tag: "green", text: "#00b474", tint: "#00d188" },
            { tag: "yellow", text: "#c78800", tint: "#c78800" },
            { tag: "orange", text: "#e04c1a", tint: "#e04c1a" },
            { tag: "grey", text: "#68788d", tint: "#68788d" },
        ]
    }
    function test_badge_tones(data) {
        compare(Theme.badgeText(data.tag).toString(), data.text)
        compare(Theme.badgeTint(data.tag).toString(), data.tint)
    }

    readonly property string notConnected: "Not connected. Choose Connect this computer in the nelvo desktop app."

    function test_status_detail_data() {
        var base = { paired: false, connecting: false, loading: false, notConnectedText: notConnected }
        function state(changes) { return Object.assign({}, base, changes) }
        return [
            { tag: "nothing connected gives the guidance",
              state: state({ status: notConnected, statusIsRoutine: false }), detail: "guidance" },
            { tag: "still loading shows nothing",
              state: state({ loading: true, status: "Checking the saved connection…", statusIsRoutine: true }), detail: "" },
            { tag: "not connected while loading is no guidance",
              state: state({ loading: true, status: notConnected, statusIsRoutine: false }), detail: notConnected },
            { tag: "a routine status shows nothing",
              state: state({ paired: true, status: "Connected", statusIsRoutine: true }), detail: "" },
            { tag: "a notice is shown as it is",
              state: state({ paired: true, status: "You can approve up to 16 folders.", statusIsRoutine: false }),
              detail: "You can approve up to 16 folders." },
        ]
    }
    function test_status_detail(data) {
        var detail = Rules.statusDetail(data.state)
        if (data.detail === "guidance")
            verify(detail.startsWith("In the nelvo desktop app, open an AI chat"), detail)
        else
            compare(detail, data.detail)
    }
}
