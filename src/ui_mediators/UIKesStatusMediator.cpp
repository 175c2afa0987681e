/*
 * Hands the headset's status to QML without caching anything: each getter asks the device model at
 * the moment QML reads it. The model's battery and mic-mute signals are forwarded as the matching
 * property notifications, and onModelReady announces all three values at once when a new device is
 * loaded.
 */
#include "ui_mediators/UIKesStatusMediator.h"

#include "device_models/KestrinDeviceModel.h"

namespace UIMediators {

UIKesStatusMediator::UIKesStatusMediator(DeviceModels::KestrinDeviceModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
    // statusRead and micMuteRead share these two notifications, so each forwarded signal also
    // refreshes its read flag.
    connect(&m_model, &DeviceModels::KestrinDeviceModel::sigBatteryLevelChanged, this,
            &UIKesStatusMediator::batteryPercentageChanged);
    connect(&m_model, &DeviceModels::KestrinDeviceModel::sigMicMuteChanged, this, &UIKesStatusMediator::micMuteChanged);
}

int UIKesStatusMediator::getBatteryPercentage() const
{
    return int(m_model.getBatteryLevel());
}

bool UIKesStatusMediator::isMicMuted() const
{
    return m_model.getMicMute();
}

bool UIKesStatusMediator::isPoweredOn() const
{
    return m_model.isPoweredOn();
}

bool UIKesStatusMediator::isStatusRead() const
{
    return m_model.isStatusRead();
}

bool UIKesStatusMediator::isMicMuteRead() const
{
    return m_model.isMicMuteRead();
}

bool UIKesStatusMediator::centralize()
{
    return m_model.centralize();
}

void UIKesStatusMediator::onModelReady()
{
    emit batteryPercentageChanged();
    emit micMuteChanged();
    // Nothing else emits poweredOnChanged, so a power change only shows after the next model load.
    emit poweredOnChanged();
}

} // namespace UIMediators
