<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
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
</context>
</TS>
