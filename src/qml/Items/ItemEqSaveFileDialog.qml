import QtQuick
import QtQuick.Dialogs

// The equalizer page's file dialog for saving the current custom preset's gains, proposing the
// preset's name in the folder shown. Compiled on first use, as the page's other file dialog; the
// page handles its acceptance.
FileDialog {
    property string defaultName: ""

    objectName: "saveFileDialog"
    title: qsTr("Save as")
    fileMode: FileDialog.SaveFile
    // Qt's own dialog would label its accept button "Open" in save mode too.
    acceptLabel: qsTr("Save")
    nameFilters: ["Kestrin eq files (*.lvreq)"]
    // The preset's name as a file name in the folder shown: encoded, so that a "#", "?" or "%" in
    // it stays part of the name, and without a slash, which no file name holds.
    selectedFile: currentFolder + "/" + encodeURIComponent(defaultName.replace(/\//g, "-"))
}
