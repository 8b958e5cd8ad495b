#include "platform/qt/ReturnKeys.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tavlin::qt {
namespace {

class ReturnPressesFocusedButton final : public QObject {
public:
    explicit ReturnPressesFocusedButton(QWidget& scope) : QObject(&scope), scope_(scope) {}

    // A key the focused button does not take goes on to its parents, this scope among them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &scope_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!returnKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // The window's focus, also while it is not the active window.
        auto* button = qobject_cast<QAbstractButton*>(scope_.window()->focusWidget());
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) return false;
        if (button != &scope_ && !scope_.isAncestorOf(button)) return false;
        // Held down, it presses once, as Space does.
        if (button->isEnabled() && !key->isAutoRepeat()) button->click();
        return true;
    }

private:
    QWidget& scope_;
};

} // namespace

void returnPressesFocusedButton(QWidget& scope) { scope.installEventFilter(new ReturnPressesFocusedButton(scope)); }

} // namespace tavlin::qt
