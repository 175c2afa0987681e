/*
 * Keeps whether the window is managed, true at construction, and signals each real change.
 */
#include "platform/WindowManagement.h"

namespace Platform {

WindowManagement::WindowManagement(QObject* parent)
    : QObject(parent)
{
}

WindowManagement::~WindowManagement() = default;

void WindowManagement::setManaged(bool managed)
{
    // Setting the same value again emits nothing.
    if (m_managed == managed)
        return;
    m_managed = managed;
    emit managedChanged(managed);
}

} // namespace Platform
