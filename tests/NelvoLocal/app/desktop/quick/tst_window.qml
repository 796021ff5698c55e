import QtQuick
import QtTest
import Nelvo.Desktop

// The settings card driven by a stand-in model: what it shows, what it calls, and how it closes.
Item {
    id: root
    width: 600
    height: 900

    Component { id: fakeModel; FakeModel {} }
    Component { id: viewComponent; ConnectionView { screenLimit: 2000 } }

    TestCase {
        name: "Window"
        when: windowShown

        SignalSpy { id: closeSpy; signalName: "closeRequested" }

        // Models outlive the views that show them, as the real one does.
        function newModel(properties) {
            return fakeModel.createObject(root, properties || {})
        }
        function makeView(model) {
            var view = createTemporaryObject(viewComponent, root, { model: model })
            closeSpy.target = view
            closeSpy.clear()
            waitForRendering(view)
            return view
        }
        function child(view, name) {
            var found = findChild(view, name)
            verify(found, name)
            return found
        }
        function accessButtons(view) {
            var buttons = []
            function walk(item) {
                for (var i = 0; i < item.children.length; ++i) {
                    var c = item.children[i]
                    if (c.toggle !== undefined && c.isOpen !== undefined)
                        buttons.push(c)
                    walk(c)
                }
            }
            walk(view)
            return buttons
        }

        function test_add_button_limit_data() {
            return [{ tag: "15 folders", count: 15, enabled: true },
                    { tag: "16 folders", count: 16, enabled: false }]
        }
        function test_add_button_limit(data) {
            var model = newModel()
            model.withFolders(data.count)
            var view = makeView(model)
            var add = child(view, "addButton")
            compare(add.enabled, data.enabled)
            compare(add.opacity, data.enabled ? 1.0 : 0.5)
            mouseClick(add)
            compare(model.folderRequests, data.enabled ? 1 : 0)
        }

        function test_folder_rows_scroll_from_the_seventh_data() {
            return [{ tag: "6 folders", count: 6, scrolls: false, content: 341 },
                    { tag: "7 folders", count: 7, scrolls: true, content: 7 * 56 + 6 }]
        }
        function test_folder_rows_scroll_from_the_seventh(data) {
            var model = newModel()
            model.withFolders(data.count)
            var view = makeView(model)
            var scroll = child(view, "folderScroll")
            compare(scroll.height, 341)
            compare(scroll.contentHeight, data.content)
            compare(scroll.interactive, data.scrolls)
        }

        function test_access_button_width_data() {
            return [
                { tag: "short titles keep the floor", titles: { view: "A", edit: "B", full: "C" }, width: 134 },
                { tag: "a long title grows it", titles: { view: "A", edit: "B", full: "W".repeat(12) }, width: 0 },
            ]
        }
        function test_access_button_width(data) {
            var model = newModel({ accessTitles: data.titles })
            model.withFolders(1)
            var view = makeView(model)
            var button = accessButtons(view)[0]
            if (data.width)
                compare(button.width, data.width)
            else
                verify(button.width > 134 + 20, button.width)
        }

        function test_settings_rows_only_while_paired() {
            var model = newModel()
            var view = makeView(model)
            verify(!child(view, "pauseButton").visible)
            model.paired = true
            verify(child(view, "pauseButton").visible)
            compare(child(view, "statusBadge").text, "Offline")
        }

        function test_escape_closes_the_popup_first_then_the_window() {
            var model = newModel()
            model.withFolders(2)
            var view = makeView(model)
            mouseClick(accessButtons(view)[0])
            compare(view.openAccessMenu, "F0")
            verify(child(view, "accessPopup").visible)
            keyClick(Qt.Key_Escape)
            compare(view.openAccessMenu, "")
            verify(!child(view, "accessPopup").visible)
            compare(closeSpy.count, 0)
            keyClick(Qt.Key_Escape)
            compare(closeSpy.count, 1)
        }

        function test_popup_follows_the_last_opened_row_and_closes_on_outside_click() {
            var model = newModel()
            model.withFolders(3)
            var view = makeView(model)
            var buttons = accessButtons(view)
            mouseClick(buttons[0])
            mouseClick(buttons[1])
            compare(view.openAccessMenu, "F1")
            var popup = child(view, "accessPopup")
            var anchor = buttons[1].mapToItem(popup.parent, 0, 0)
            compare(popup.x, anchor.x - 8)
            compare(popup.y, anchor.y + 32 + 4)
            mouseClick(view, 20, 20)
            compare(view.openAccessMenu, "")
        }

        function test_popup_opens_above_a_low_button() {
            var model = newModel()
            model.withFolders(1)
            var view = makeView(model)
            mouseClick(accessButtons(view)[0])
            var popup = child(view, "accessPopup")
            var layer = popup.parent
            var anchor = accessButtons(view)[0].mapToItem(layer, 0, 0)
            // The settings section leaves more than 118 below the only folder row.
            compare(popup.y, anchor.y + 36)
            // Cut the layer to leave 117 below the button: the pop-up moves above it.
            layer.anchors.fill = undefined
            layer.height = anchor.y + 32 + 117
            compare(popup.y, anchor.y - 118)
        }

        function test_picking_a_level_calls_the_model_and_closes() {
            var model = newModel()
            model.withFolders(1)
            var view = makeView(model)
            mouseClick(accessButtons(view)[0])
            mouseClick(child(view, "option-edit"))
            compare(model.accessCalls, [["F0", "edit"]])
            compare(view.openAccessMenu, "")
        }

        function test_full_access_unavailable_is_inert() {
            var model = newModel()
            model.withFolders(1)
            model.commandsAvailable = false
            model.commandStatus = "Full access is unavailable: the safety check failed."
            var view = makeView(model)
            mouseClick(accessButtons(view)[0])
            var full = child(view, "option-full")
            mouseClick(full)
            compare(model.accessCalls, [])
            compare(full.help, model.commandStatus)
            compare(child(view, "option-edit").help, "")
        }

        function test_removing_the_folder_of_an_open_popup_leaves_none() {
            var model = newModel()
            model.withFolders(2)
            var view = makeView(model)
            mouseClick(accessButtons(view)[1])
            model.removeFolder("F1")
            verify(!child(view, "accessPopup").visible)
        }

        function test_remove_button_tooltip_and_call() {
            var model = newModel()
            model.withFolders(1)
            var view = makeView(model)
            var remove = null
            function walk(item) {
                for (var i = 0; i < item.children.length; ++i) {
                    var c = item.children[i]
                    if (c.tooltip === "Remove folder")
                        remove = c
                    walk(c)
                }
            }
            walk(view)
            verify(remove)
            var tooltips = child(view, "tooltipLayer")
            mouseMove(remove)
            tryVerify(() => tooltips.shown.length === 1)
            mouseMove(view, 5, 5)
            tryVerify(() => tooltips.shown.length === 0)
            mouseClick(remove)
            compare(model.removed, ["F0"])
        }

        function test_one_disconnect_per_confirmation_data() {
            return [{ tag: "confirmed", confirm: true, calls: 1 },
                    { tag: "cancelled", confirm: false, calls: 0 }]
        }
        function test_one_disconnect_per_confirmation(data) {
            var model = newModel()
            model.paired = true
            model.online = true
            var view = makeView(model)
            mouseClick(child(view, "disconnectButton"))
            var dialog = child(view, "disconnectConfirmation")
            verify(dialog.visible)
            var button = child(dialog, data.confirm ? "confirmButton" : "declineButton")
            mouseClick(button)
            verify(!view.confirmingDisconnect)
            // A second click where the button was must not disconnect again.
            mouseClick(button)
            view.confirmDisconnect()
            compare(model.disconnects, data.calls)
        }

        function test_names_that_do_not_fit_data() {
            return [
                { tag: "10,000 characters", name: "a".repeat(10000) },
                { tag: "right to left", name: "مجلد المشاريع النهائية للعميل" },
                { tag: "emoji", name: "📁 Photos 🎉👨‍👩‍👧" },
            ]
        }
        function test_names_that_do_not_fit(data) {
            var model = newModel()
            model.folders = [{ id: "F0", name: data.name, access: "full" }]
            var view = makeView(model)
            compare(view.width, 560)
            var button = accessButtons(view)[0]
            var row = button.parent.parent
            compare(row.height, 56)
            verify(button.mapToItem(view, 0, 0).x + button.width <= 560 - 16)
        }

        function test_sixteen_folders_on_a_short_screen() {
            var model = newModel()
            model.withFolders(16)
            var view = createTemporaryObject(viewComponent, root, { model: model, screenLimit: 768 - 32 })
            waitForRendering(view)
            compare(view.height, 736)
            verify(view.contentHeight > 736)
            verify(child(view, "windowScroll").interactive)
        }
    }
}
