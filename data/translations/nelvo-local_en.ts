<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AccessButton</name>
    <message>
        <source>Access to %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccessPopup</name>
    <message>
        <source>Access to %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AddButton</name>
    <message>
        <source>Add folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BasicsSection</name>
    <message>
        <source>Basics information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectionView</name>
    <message>
        <source>Disconnect this computer?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nelvo AI can no longer use folders on this computer, and nelvo File Access quits. To connect again, choose Connect this computer in the nelvo desktop app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectionWindow</name>
    <message>
        <source>nelvo File Access</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FolderRow</name>
    <message>
        <source>Remove %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FoldersSection</name>
    <message>
        <source>Folders nelvo can use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No folders yet.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsSection</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open nelvo File Access at Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starts nelvo File Access automatically after the computer was shut down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access to all local folders in nelvo is turned off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turns off access to all local folders in nelvo temporarily</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume nelvo File Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause nelvo File Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removes access between nelvo and this computer
permanently. A new connection is possible at any time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect from nelvo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 - Updates come with the nelvo desktop app.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Texts</name>
    <message>
        <source>Not connected. Choose Connect this computer in the nelvo desktop app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking the saved connection…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline · reconnecting. No new file access is available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update the nelvo desktop app to keep using local folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can approve up to 16 folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not approve that folder. Select it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not change login settings. Check your desktop&apos;s startup applications settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection link is invalid. Choose Connect this computer in nelvo again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect this computer. Choose Connect this computer in nelvo again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access paused. To disconnect, try again when online or remove this computer in nelvo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking full access…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nelvo AI can view this folder in chats where you turn it on. Files it opens are sent to nelvo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give full access to %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nelvo AI can then run tools such as scripts or git in this folder. They can change or delete any file in it, also files you are editing. Give full access only to folders you trust it to change.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give full access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep your approved folders for this connection?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This computer is now connected to %1. Kept folders are set to Can view until you change them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect this computer to nelvo?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nelvo AI can then use the folders you add in nelvo File Access, in chats where you turn them on. Continue only if you chose Connect this computer in nelvo just now.

Server: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full access is off because the safety check failed: %1 View and edit still work.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect this computer?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nelvo AI can no longer use folders on this computer, and nelvo File Access quits. To connect again, choose Connect this computer in the nelvo desktop app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VersionTexts</name>
    <message>
        <source>Version %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WindowHeader</name>
    <message>
        <source>nelvo File Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grants access to nelvo AI and lets agents work with folders and files on your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>nelvo::TrayIcon</name>
    <message>
        <source>nelvo File Access, paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nelvo File Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage folders…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit nelvo File Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
