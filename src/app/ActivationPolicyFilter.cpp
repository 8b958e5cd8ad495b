/*
 * On each Show of a top-level window that the window manager handles, sets its taskbar presence
 * from the hide-dock-icon setting. Returning false lets the event continue.
 */
#include "app/ActivationPolicyFilter.h"

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

#include "model/Settings.h"
#include "platform/qt/TaskbarPresence.h"

namespace tavlin {

bool ActivationPolicyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && !(widget->windowFlags() & Qt::X11BypassWindowManagerHint))
            qt::setShownInTaskbar(widget, !settings::hideDockIcon());
    }
    return false;
}

} // namespace tavlin
