#include "platform/qt/ComboBoxNames.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace tavlin::qt {
namespace {

// A combo box as Qt's own interface shows it: the list of items as its first child, the text
// field of an editable box as its second, and the actions that open and close the list. Only the
// name differs: its accessible name, else its label's.
class ComboBoxInterface final : public QAccessibleWidget {
public:
    explicit ComboBoxInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    int childCount() const override { return box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->lineEdit()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == box()->view()) return 0;
        if (box()->lineEdit() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QLineEdit* field = box()->lineEdit();
        if (field && field->rect().contains(field->mapFromGlobal(QPoint(x, y)))) return child(1);
        return nullptr;
    }

    QString text(QAccessible::Text text) const override {
        if (text == QAccessible::Value) return currentText();
        const QString own = QAccessibleWidget::text(text);
        return text == QAccessible::Name && own.isEmpty() ? currentText() : own;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (name != showMenuAction() && name != pressAction()) return;
        if (box()->view()->isVisible()) box()->hidePopup();
        else box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString currentText() const { return box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText(); }
};

QAccessibleInterface* comboBoxInterface(const QString& className, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    // Asked for each class of the object, most derived first: a subclass's own interface wins.
    if (!box || className != QLatin1String("QComboBox")) return nullptr;
    return new ComboBoxInterface(box);
}

} // namespace

void nameByLabel(QComboBox& box, QLabel& label) {
    label.setBuddy(&box);
    QString name = label.text().trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    box.setAccessibleName(name.trimmed());
}

void readComboBoxesByTheirNames() { QAccessible::installFactory(comboBoxInterface); }

} // namespace tavlin::qt
