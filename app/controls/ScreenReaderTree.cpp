/*
 * Gives chosen widgets an accessible interface with a set role and a filtered list of children.
 * setReaderRole and hideFromReaders only leave dynamic properties on the widget;
 * screenReaderTreeInterface reads the role back when an interface is asked for, and the child
 * filter reads the hidden mark. The properties are the only link between the two sides.
 */
#include "app/controls/ScreenReaderTree.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace {

const char* const RoleProperty = "readerRole";
const char* const HiddenProperty = "hiddenFromReaders";

bool carriesNothing(const QWidget* widget)
{
    if (widget->property(HiddenProperty).toBool())
        return true;
    // Only a label can count as empty; another kind of widget stays in the tree unless it is
    // marked hidden.
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label && label->text().trimmed().isEmpty() && label->pixmap().isNull()
           && label->accessibleName().trimmed().isEmpty();
}

class ScreenReaderTreeAccessible : public QAccessibleWidget {
public:
    ScreenReaderTreeAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return static_cast<int>(toldChildren().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = toldChildren();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // An object that is no widget casts to null, which the list never holds, so the answer is
        // -1, as for a child left out.
        return static_cast<int>(toldChildren().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // Worked out at each question: the labels' texts change with the language.
    QList<QWidget*> toldChildren() const
    {
        QList<QWidget*> told;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // Child windows are skipped, since a dialog is a QObject child of its parent without
            // being part of its surface.
            if (child && !child->isWindow() && !carriesNothing(child))
                told.append(child);
        }
        return told;
    }
};

} // namespace

// A reader already listening may have been told of the widget while it was being built (a
// label's text, say); the interface it got then is dropped so that the next one has the role.
void setReaderRole(QWidget* widget, QAccessible::Role role)
{
    // The property has to be set before the query below, because an interface created by that
    // query takes its role from it.
    widget->setProperty(RoleProperty, static_cast<int>(role));
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(widget);
    if (told && told->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
}

void hideFromReaders(QWidget* widget)
{
    widget->setProperty(HiddenProperty, true);
}

QAccessibleInterface* screenReaderTreeInterface(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(RoleProperty);
    // Null for a widget without a role leaves it to the other factories and Qt's own interface.
    if (!role.isValid())
        return nullptr;
    return new ScreenReaderTreeAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
}
