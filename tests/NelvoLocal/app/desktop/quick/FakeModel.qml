import QtQuick

// The model as the window sees it, with every call it receives counted.
QtObject {
    readonly property string notConnectedText: "Not connected. Choose Connect this computer in the nelvo desktop app."
    property var folders: []
    property bool commandsAvailable: true
    property string commandStatus: ""
    property bool paired: false
    property bool online: false
    property bool paused: false
    property string status: notConnectedText
    property bool statusIsRoutine: false
    property bool loading: false
    property bool connecting: false
    property bool launchAtLogin: false
    property string version: "Version 1.4.0 (212)"
    property var accessTitles: ({ view: "Can view", edit: "Can edit", full: "Full access" })

    property int disconnects: 0
    property int folderRequests: 0
    property var accessCalls: []
    property var removed: []
    signal accessSet(string id)

    function addFolder() { folderRequests += 1 }
    function setAccess(id, level) { accessCalls = accessCalls.concat([[id, level]]); accessSet(id) }
    function removeFolder(id) {
        removed = removed.concat([id])
        folders = folders.filter(f => f.id !== id)
    }
    function togglePause() { paused = !paused }
    function setLaunchAtLogin(on) { launchAtLogin = on }
    function disconnect() { disconnects += 1 }

    function withFolders(count, name) {
        var list = []
        for (var i = 0; i < count; ++i)
            list.push({ id: "F" + i, name: (name || "Folder ") + i, access: "view" })
        folders = list
    }
}
