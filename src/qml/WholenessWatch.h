#pragma once

#include <QMetaObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <vector>

Q_MOC_INCLUDE(<QQuickItem>)

class QQuickItem;

namespace Qml {

// Tells whether an item is whole, for a window that never shows anything half-built: no part of
// it on view (visible) still loading, that is no Loader and no Image (nor a type made from one)
// whose status is Loading. Invisible parts count as whole: they are not drawn.
//
// A loader and a picture say when they are done only through their status (a picture decodes on
// a thread of its own), so rather than looking again and again, the owner calls look(): while the
// item is not whole, the watch keeps an eye on the first part that it waits for and emits
// progressed() once that part's status or visibility changes, or it leaves the item (it, or an
// item between it and the item looked at, gets another parent or goes). The owner then looks
// again, and so comes upon parts made meanwhile (a loader that finishes brings pictures of its
// own) one after the other. The item can only become whole once that part no longer holds it
// up, so no change that makes it whole goes unnoticed.
//
// The signal comes from the event loop, right after the change, never from within it: a change
// may be a loader in the middle of replacing its item, or an item being destroyed, and an owner
// that reacted at once (giving that loader another component) would break what is under way.
//
// Made from QML, so not final: Qt's registration makes it through a class derived from it.
class WholenessWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit WholenessWatch(QObject* parent = nullptr);
    ~WholenessWatch() override;

    // Whether `item` is whole now (a null item is not); watches nothing.
    Q_INVOKABLE bool isWhole(QQuickItem* item) const;
    // Whether `item` is whole now; while it is not, watches what it waits for, in place of what the
    // last look watched, until progressed(). A whole or null item leaves nothing watched.
    Q_INVOKABLE bool look(QQuickItem* item);

signals:
    // Once per look that found the item not whole, unless the owner looks again first: what held
    // it up has changed.
    void progressed();

private slots:
    void onWaitedChanged();

private:
    void watch(QQuickItem* root, QQuickItem* waited);
    void unwatch();

    std::vector<QMetaObject::Connection> m_connections;
    // Counts the looks, so that a signal on its way for one look is dropped by the next.
    quint64 m_looks = 0;
};

} // namespace Qml
