#include "app/WindowFit.h"

#include "core/GlobalLogger.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// The longest length, in the window's pixels, sure to fit in `length` of the screen's available
// area at the device pixel ratio `ratio`. The area is the screen's own pixels divided by the
// ratio and rounded: 1366 pixels at 1.5 read 911, and a window 911 wide would take 1367 of them.
int FittingLength(int length, qreal ratio)
{
    const int leastPixels = int(std::ceil((length - 0.5) * ratio - 1e-9));
    int fitting = int(std::floor(leastPixels / ratio + 1e-9));
    while (fitting > 0 && qRound(fitting * ratio) > leastPixels)
        --fitting;
    return fitting;
}

} // namespace

QRect FittingArea(const QScreen& screen)
{
    const QRect available = screen.availableGeometry();
    const qreal ratio = screen.devicePixelRatio();
    return {available.topLeft(),
            QSize(FittingLength(available.width(), ratio), FittingLength(available.height(), ratio))};
}

bool FitWindowToScreen(QWindow* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        return false;
    const QRect available = FittingArea(*screen);
    if (available.isEmpty())
        return false;
    const QSize minimum = window->minimumSize();
    const QSize size = window->size();
    const QSize fittedMinimum = minimum.boundedTo(available.size());
    const QSize fittedSize = size.boundedTo(available.size());
    if (fittedMinimum == minimum && fittedSize == size)
        return false;
    GlobalLogger::Instance()->message(
        QtInfoMsg, "The window (%dx%d, at least %dx%d) does not fit the screen's %dx%d; it is made to fit.",
        size.width(), size.height(), minimum.width(), minimum.height(), available.width(), available.height());
    window->setMinimumSize(fittedMinimum);
    window->resize(fittedSize);
    // Kept on the screen, title bar first.
    const QRect frame(window->position(), fittedSize);
    if (!available.contains(frame)) {
        window->setPosition(
            std::max(available.left(), std::min(frame.left(), available.right() - fittedSize.width() + 1)),
            std::max(available.top(), std::min(frame.top(), available.bottom() - fittedSize.height() + 1)));
    }
    return true;
}
