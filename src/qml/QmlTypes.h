#pragma once

// The native types that the screens name, declared in the QML module "Velmor" so that the
// module's type information describes them (properties, methods, enums): qmllint checks every
// use, and a QML property can be typed with them. None of them can be created from QML; the
// enum types keep the names under which start-up also registers them in "Velmor.Enums". A new
// type the screens name gets its struct here (README.md, Layout, says what else it needs).

#include "qml/IApp.h"
#include "theme/ITheme.h"
#include "ui_mediators/UIAppMediator.h"
#include "ui_mediators/UIKesFwMediator.h"
#include "ui_mediators/UIKesHeadMediator.h"
#include "ui_mediators/UIKesSettingsMediator.h"
#include "ui_mediators/UIKesStatusMediator.h"
#include "ui_mediators/UINotificationsMediator.h"
#include "ui_mediators/UISlvFwMediator.h"
#include "ui_models/IUIModel.h"
#include "ui_models/UIKesEqBandsModel.h"
#include "ui_models/UIKestrinModel.h"
#include "ui_models/UINotificationsModel.h"
#include "ui_models/UINotificationsSortFilterModel.h"
#include "ui_models/UISolvarineModel.h"

#include <QStringListModel>
#include <QtQml/qqml.h>

namespace Qml {

// Its factory hands out the object given to the engine with Qml::IApp::Provide().
struct AppQmlType {
    Q_GADGET
    QML_FOREIGN(Qml::IApp)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
};

struct ThemeQmlType {
    Q_GADGET
    QML_FOREIGN(Theme::ITheme)
    QML_NAMED_ELEMENT(Theme)
    QML_UNCREATABLE("made by the application")
};

struct UIModelQmlType {
    Q_GADGET
    QML_FOREIGN(UIModels::IUIModel)
    QML_NAMED_ELEMENT(UIModel)
    QML_UNCREATABLE("made by the application")
};

struct UIKestrinModelQmlType {
    Q_GADGET
    QML_FOREIGN(UIModels::UIKestrinModel)
    QML_NAMED_ELEMENT(UIKestrinModel)
    QML_UNCREATABLE("made by the application")
};

struct UISolvarineModelQmlType {
    Q_GADGET
    QML_FOREIGN(UIModels::UISolvarineModel)
    QML_NAMED_ELEMENT(UISolvarineModel)
    QML_UNCREATABLE("made by the application")
};

struct UIKesEqBandsModelQmlType {
    Q_GADGET
    QML_FOREIGN(UIModels::UIKesEqBandsModel)
    QML_NAMED_ELEMENT(UIKesEqBandsModel)
    QML_UNCREATABLE("made by the application")
};

struct UINotificationsModelQmlType {
    Q_GADGET
    QML_FOREIGN(UIModels::UINotificationsModel)
    QML_NAMED_ELEMENT(UINotificationsModel)
    QML_UNCREATABLE("made by the application")
};

struct UINotificationsSortFilterModelQmlType {
    Q_GADGET
    QML_FOREIGN(UIModels::UINotificationsSortFilterModel)
    QML_NAMED_ELEMENT(UINotificationsSortFilterModel)
    QML_UNCREATABLE("made by the application")
};

struct UIAppMediatorQmlType {
    Q_GADGET
    QML_FOREIGN(UIMediators::UIAppMediator)
    QML_NAMED_ELEMENT(UIAppMediator)
    QML_UNCREATABLE("made by the application")
};

struct UINotificationsMediatorQmlType {
    Q_GADGET
    QML_FOREIGN(UIMediators::UINotificationsMediator)
    QML_NAMED_ELEMENT(UINotificationsMediator)
    QML_UNCREATABLE("made by the application")
};

struct UIKesStatusMediatorQmlType {
    Q_GADGET
    QML_FOREIGN(UIMediators::UIKesStatusMediator)
    QML_NAMED_ELEMENT(UIKesStatusMediator)
    QML_UNCREATABLE("made by the application")
};

struct UIKesSettingsMediatorQmlType {
    Q_GADGET
    QML_FOREIGN(UIMediators::UIKesSettingsMediator)
    QML_NAMED_ELEMENT(UIKesSettingsMediator)
    QML_UNCREATABLE("made by the application")
};

struct UIKesFwMediatorQmlType {
    Q_GADGET
    QML_FOREIGN(UIMediators::UIKesFwMediator)
    QML_NAMED_ELEMENT(UIKesFwMediator)
    QML_UNCREATABLE("made by the application")
};

struct UIKesHeadMediatorQmlType {
    Q_GADGET
    QML_FOREIGN(UIMediators::UIKesHeadMediator)
    QML_NAMED_ELEMENT(UIKesHeadMediator)
    QML_UNCREATABLE("made by the application")
};

struct UISlvFwMediatorQmlType {
    Q_GADGET
    QML_FOREIGN(UIMediators::UISlvFwMediator)
    QML_NAMED_ELEMENT(UISlvFwMediator)
    QML_UNCREATABLE("made by the application")
};

// The names of the custom EQ presets.
struct StringListModelQmlType {
    Q_GADGET
    QML_FOREIGN(QStringListModel)
    QML_NAMED_ELEMENT(StringListModel)
    QML_UNCREATABLE("made by the application")
};

} // namespace Qml
