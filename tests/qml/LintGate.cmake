# The QML lint knows the native types that the screens name, and the types of what the window and
# the pages load: a misspelled member of App, of the theme, of a UI model or of a mediator, of a
# title bar, drawer, screen or dialog that is loaded, or of a typed parameter or list, fails
# scripts/qmllint.sh. Runs the lint on a scratch copy of the module's files, first as they are (it
# must pass), then with one misspelling in each of a few places (it must fail and name each one).
# The lint reports only the first faulty write of a function, so no two cases share a function.
# -DSOURCE=<source tree> -DBUILD=<configured and built tree> -DWORK=<scratch folder>

# file, text in the file, the same text misspelled, what the lint must say
set(cases
    "Main.qml|App.appMediator.eulaAccepted : false|App.appMediator.eulaAcepted : false|Property \"eulaAcepted\" not found on type \"UIMediators::UIAppMediator\""
    "Dialogs/DlgPairDongle.qml|App.uiModel.category === UIModel.Hardware|App.uiModel.categry === UIModel.Hardware|Property \"categry\" not found on type \"UIModels::IUIModel\""
    "Dialogs/DlgKesFwUpdate.qml|uiModel ? uiModel.fwMediator : null|uiModel ? uiModel.fwMediatr : null|Property \"fwMediatr\" not found on type \"UIModels::UIKestrinModel\""
    "Widgets/WidgetKesTabSound.qml|internal.settingsMediator.sidetone = checked|internal.settingsMediator.windGaurd = checked|does not have a property windGaurd for writing"
    "Widgets/WidgetKesTabEq.qml|eqBandsModel ? eqBandsModel.isEqCustom : false|eqBandsModel ? eqBandsModel.isCustomEq : false|Property \"isCustomEq\" not found on type \"UIModels::UIKesEqBandsModel\""
    "Widgets/WidgetSlvMain.qml|App.theme.colorEmpty|App.theme.colorEmtpy|Property \"colorEmtpy\" not found on type \"Theme::ITheme\""
    "Main.qml|bar.enabledButtons = Qt.binding|bar.enabledButtonz = Qt.binding|does not have a property enabledButtonz for writing"
    "Main.qml|settings.popupOpen.connect|settings.popupOpn.connect|Property \"popupOpn\" not found on type \"PopupAppSettings\""
    "Main.qml|(screen as WidgetLegalTerms).accepted|(screen as WidgetLegalTerms).acceptedd|Property \"acceptedd\" not found on type \"WidgetLegalTerms\""
    "Widgets/WidgetKesTabEq.qml|box.imageSource = |box.imageSorce = |does not have a property imageSorce for writing"
    "Widgets/WidgetKesTabEq.qml|dialog.defaultName = |dialog.defaultNam = |does not have a property defaultNam for writing"
    "Items/ItemPopupLoader.qml|sourceComponent = dlg|sourceComponnt = dlg|Cannot find name sourceComponnt"
    "Popups/PopupNotifications.qml|notificationsModel.hideRow(row.index)|notificationsModel.hideRw(row.index)|Property \"hideRw\" not found on type \"UIModels::UINotificationsSortFilterModel\""
    "Widgets/WidgetKesMenu.qml|model.category === UIModel.Hardware|model.categoryy === UIModel.Hardware|Property \"categoryy\" not found on type \"UIModels::UIKestrinModel\""
    "Dialogs/DlgAppUpdate.qml|updateTimer.startProgress()|updateTimer.startProgres()|Property \"startProgres\" not found on type \"Timer\""
)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src" "${WORK}/scripts")
file(COPY "${SOURCE}/src/qml" DESTINATION "${WORK}/src")
file(COPY "${SOURCE}/scripts/qmllint.sh" DESTINATION "${WORK}/scripts")
file(COPY "${SOURCE}/.qmllint.ini" DESTINATION "${WORK}")

set(files "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 file)
    list(APPEND files "${file}")
endforeach()
list(REMOVE_DUPLICATES files)

function(run_lint result_var output_var)
    execute_process(
        COMMAND bash "${WORK}/scripts/qmllint.sh" "${BUILD}" ${files}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    set(${result_var} "${status}" PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

run_lint(status output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the lint fails on the files as they are (exit status ${status}):\n${output}")
endif()

foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 file)
    list(GET fields 1 text)
    list(GET fields 2 typo)
    file(READ "${WORK}/src/qml/${file}" content)
    string(FIND "${content}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${file} no longer holds \"${text}\": update this test's cases")
    endif()
    string(REPLACE "${text}" "${typo}" content "${content}")
    file(WRITE "${WORK}/src/qml/${file}" "${content}")
endforeach()

run_lint(status output)
message("${output}")
if(status EQUAL 0)
    message(FATAL_ERROR "the lint passes files with misspelled members")
endif()
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 file)
    list(GET fields 3 expected)
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the lint does not report the misspelling in ${file}: ${expected}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
