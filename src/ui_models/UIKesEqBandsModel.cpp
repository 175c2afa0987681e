/*
 * Presents the device model's EQ bands as a one-column list for the UI. reset() asks the device
 * model for custom bands first; if none load, it fills the rows from the built-in table for the
 * current preset index, and m_custom records which case applies. Gain edits reach the device model
 * only through setData(), and only for custom presets. updateBand() then copies the stored gain
 * back into a row. Until reset() runs, m_rows is empty, so rowCount() is 0 and every index is
 * rejected.
 */
#include "ui_models/UIKesEqBandsModel.h"

#include "device_models/KestrinDeviceModel.h"

#include <array>

namespace UIModels {

namespace {

// Each built-in preset has one band per entry here; c_builtin_gains rows pair with it by position.
constexpr std::array<int, 10> c_builtin_freqs = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// Gains of the built-in presets 1..6, in the order of c_builtin_freqs.
constexpr std::array<std::array<int, 10>, 6> c_builtin_gains = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // Velmor
    {0, 0, 0, 0, 0, 0, 0, 1, 2, 1},      // Treble Boost
    {3, 2, 0, 0, 0, 0, 0, 0, 0, 0},      // Bass Boost
    {3, 2, 0, 0, 0, 0, 0, 1, 2, 1},      // Immersive
    {-5, -5, -4, -2, 0, 0, 0, 4, -3, 2}, // Competition
    {-1, -1, 3, 0, 0, 1, 4, 3, 0, 2},    // Footsteps
}};

} // namespace

UIKesEqBandsModel::UIKesEqBandsModel(DeviceModels::KestrinDeviceModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , m_model(model)
{
}

bool UIKesEqBandsModel::isRow(const QModelIndex& index) const
{
    // Child indexes, columns other than 0 and rows past m_rows fail here, so no caller indexes
    // m_rows out of range.
    return index.isValid() && !index.parent().isValid() && index.column() == 0 && index.row() >= 0 &&
           size_t(index.row()) < m_rows.size();
}

int UIKesEqBandsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant UIKesEqBandsModel::data(const QModelIndex& index, int role) const
{
    if (!isRow(index))
        return {};
    const auto& band = m_rows[size_t(index.row())];
    switch (role) {
    case freqRole: return band.getFreq();
    case gainRole: return band.getGain();
    default: return {};
    }
}

bool UIKesEqBandsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isRow(index) || role != gainRole || !m_custom)
        return false;
    bool ok = false;
    const int gain = value.toInt(&ok);
    if (!ok)
        return false;
    // The row follows through updateBand once the device model has taken the gain.
    return m_model.setEqBandGain(size_t(index.row()), gain);
}

QHash<int, QByteArray> UIKesEqBandsModel::roleNames() const
{
    static const QHash<int, QByteArray> names = {
        {freqRole, QByteArrayLiteral("freqRole")},
        {gainRole, QByteArrayLiteral("gainRole")},
    };
    return names;
}

void UIKesEqBandsModel::resetEq()
{
    // Writes one zero per current row, so the count follows whatever reset() loaded last.
    m_model.setEqBandsGains(std::vector<int>(m_rows.size(), 0));
}

bool UIKesEqBandsModel::setBandGain(int band, int gain)
{
    // For a band outside 0..rowCount()-1, index() returns an invalid index, isRow() fails and the
    // result is false.
    return setData(index(band), gain, gainRole);
}

void UIKesEqBandsModel::reset()
{
    std::vector<DeviceData::KestrinEqBandParams> rows;
    // A failed load counts the same as no custom bands.
    if (!m_model.loadEqBands(rows))
        rows.clear();

    const bool custom = !rows.empty();
    if (custom != m_custom) {
        m_custom = custom;
        emit isEqCustomChanged();
    }
    if (rows.empty())
        rows = getBuitInModelData();

    // With an unchanged row count, the views keep their rows and are told of new values only; for
    // example, switching between two ten-band presets emits dataChanged for rows 0..9. With a
    // different count, the model is reset.
    if (rows.size() == m_rows.size()) {
        m_rows = std::move(rows);
        if (!m_rows.empty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {freqRole, gainRole});
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
}

void UIKesEqBandsModel::updateBand(size_t band)
{
    if (band >= m_rows.size())
        return;
    // The gain is read back from the device model rather than taken from the request.
    m_rows[band].setGain(m_model.getEqBandGain(band));
    const QModelIndex changed = index(int(band));
    emit dataChanged(changed, changed, {gainRole});
}

std::vector<DeviceData::KestrinEqBandParams> UIKesEqBandsModel::BuiltInPreset(int eqIndex)
{
    std::vector<DeviceData::KestrinEqBandParams> bands;
    // Preset 1 maps to table row 0; for example, 3 yields Bass Boost, giving band 32 a gain of 3.
    if (eqIndex < 1 || eqIndex > int(c_builtin_gains.size()))
        return bands;
    const auto& gains = c_builtin_gains[size_t(eqIndex - 1)];
    bands.reserve(c_builtin_freqs.size());
    for (size_t i = 0; i < c_builtin_freqs.size(); ++i)
        bands.emplace_back(c_builtin_freqs[i], gains[i]);
    return bands;
}

std::vector<DeviceData::KestrinEqBandParams> UIKesEqBandsModel::getBuitInModelData() const
{
    return BuiltInPreset(m_model.getCurrentEqIndex());
}

} // namespace UIModels
