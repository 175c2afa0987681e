import QtQuick
import QtQuick.Dialogs

// The equalizer page's file dialog for loading a gain file into the current custom preset. A
// file of its own, compiled on the first Load or Save, so that QtQuick.Dialogs and the libraries
// behind it are loaded only for someone who loads or saves a preset. The page handles its
// acceptance.
FileDialog {
    objectName: "openFileDialog"
    title: qsTr("Please choose a file")
    fileMode: FileDialog.OpenFile
    nameFilters: ["Kestrin eq files (*.lvreq)"]
}
