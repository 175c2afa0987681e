#include "qml/WholenessWatch.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQuickItem>

namespace Qml {

namespace {

// The status property of a Loader or an Image, or of a type made from one; an invalid property for
// any other item. Their classes are Qt Quick's own, known here by name: both status enums have a
// value "Loading".
QMetaProperty StatusProperty(const QMetaObject* type)
{
    for (const QMetaObject* base = type; base && base != &QQuickItem::staticMetaObject; base = base->superClass()) {
        if (qstrcmp(base->className(), "QQuickLoader") == 0 || qstrcmp(base->className(), "QQuickImage") == 0)
            return base->property(base->indexOfProperty("status"));
    }
    return {};
}

bool IsLoading(const QQuickItem* item, const QMetaProperty& status)
{
    return status.isValid() && status.read(item).toInt() == status.enumerator().keyToValue("Loading");
}

// The first part of `item` on view that is still loading, or null when there is none.
QQuickItem* FirstLoading(QQuickItem* item)
{
    if (!item->isVisible())
        return nullptr;
    if (IsLoading(item, StatusProperty(item->metaObject())))
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* loading = FirstLoading(child))
            return loading;
    }
    return nullptr;
}

} // namespace

WholenessWatch::WholenessWatch(QObject* parent)
    : QObject(parent)
{
}

WholenessWatch::~WholenessWatch()
{
    unwatch();
}

bool WholenessWatch::isWhole(QQuickItem* item) const
{
    return item && !FirstLoading(item);
}

bool WholenessWatch::look(QQuickItem* item)
{
    ++m_looks;
    unwatch();
    if (!item)
        return false;
    QQuickItem* const waited = FirstLoading(item);
    if (waited)
        watch(item, waited);
    return !waited;
}

void WholenessWatch::watch(QQuickItem* root, QQuickItem* waited)
{
    static const QMetaMethod changed = staticMetaObject.method(staticMetaObject.indexOfSlot("onWaitedChanged()"));
    m_connections.push_back(connect(waited, StatusProperty(waited->metaObject()).notifySignal(), this, changed));
    // Its visibility follows that of the items above it.
    m_connections.push_back(connect(waited, &QQuickItem::visibleChanged, this, &WholenessWatch::onWaitedChanged));
    m_connections.push_back(connect(waited, &QObject::destroyed, this, &WholenessWatch::onWaitedChanged));
    for (QQuickItem* node = waited; node && node != root; node = node->parentItem())
        m_connections.push_back(connect(node, &QQuickItem::parentChanged, this, &WholenessWatch::onWaitedChanged));
}

void WholenessWatch::unwatch()
{
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
}

void WholenessWatch::onWaitedChanged()
{
    unwatch();
    QMetaObject::invokeMethod(
        this,
        [this, look = m_looks] {
            if (look == m_looks)
                emit progressed();
        },
        Qt::QueuedConnection);
}

} // namespace Qml
