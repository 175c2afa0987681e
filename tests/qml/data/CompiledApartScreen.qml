import QtQuick

// A screen whose component the screen-switch test compiles apart (Component.Asynchronous), used
// nowhere else, so that it is still compiling when first wanted.
Rectangle {
    objectName: "compiledApart"
    color: "seagreen"
}
