import QtQuick
import Velmor

import "../Controls"

// The Solvarine screen: the device's firmware version, nothing more.
RoundedRectangle {
    id: root

    color: App.theme.colorEmpty

    QtObject {
        id: internal

        readonly property UISolvarineModel uiModel: App.uiModel as UISolvarineModel
        readonly property string fwVer: uiModel && uiModel.fwMediator ? uiModel.fwMediator.fwVer : ""
    }

    ZelText {
        objectName: "fwText"
        text: qsTr("Firmware: ") + internal.fwVer
    }
}
