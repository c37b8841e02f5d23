/*
 * Gives Qt's accessibility layer an adapter for each of the program's own controls. Once
 * registered, controlInterface is asked by Qt with a class name and an object; the reader tree
 * answers first, then the class name or the press-later mark decides, and null leaves the object
 * to Qt. The adapters read names and states from the live control at every query and store no
 * copies. Presses and the drop-down are queued on a zero timer, so doAction returns before any
 * handler starts.
 */
#include "app/controls/ControlAccessibility.h"

#include "app/controls/InfoListAccessible.h"
#include "app/controls/InfoListBox.h"
#include "app/controls/LinkLabel.h"
#include "app/controls/PanelButton.h"
#include "app/controls/ScreenReaderTree.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Written by pressLaterForScreenReaders and read by controlInterface; both go through this one
// constant, so the mark cannot be missed through a differing spelling.
const char* const PressLaterProperty = "pressLaterForScreenReaders";

// Runs `click` on `control` from the event loop, unless the control is gone by then.
template <typename Control> void clickLater(Control* control)
{
    // Passing the control as the timer's context makes Qt drop the call when the control is
    // destroyed first, so the captured pointer is never used after its object.
    QTimer::singleShot(0, control, [control] { control->click(); });
}

// A push button for a reader, whose press runs the control's click.
template <typename Control> class LaterPressedAccessible : public QAccessibleWidget {
public:
    explicit LaterPressedAccessible(Control* control) : QAccessibleWidget(control, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // Whether the control is enabled is checked when the reader asks, before anything is
        // queued. Actions other than the press are ignored, in line with the single one that
        // actionNames() offers.
        if (action == pressAction() && control()->isEnabled())
            clickLater(control());
    }

protected:
    // The static cast holds because the constructor takes nothing but a Control.
    Control* control() const { return static_cast<Control*>(widget()); }
};

// A picture button, named by its accessible name or else its hint.
class LaterPressedButtonAccessible : public LaterPressedAccessible<QAbstractButton> {
public:
    using LaterPressedAccessible::LaterPressedAccessible;

    QString text(QAccessible::Text t) const override
    {
        QString own = QAccessibleWidget::text(t);
        // An accessible name set on the button wins, then its caption, then its hint: a picture
        // button with no name, no caption and the hint "Rename" is read as "Rename".
        if (t == QAccessible::Name && own.isEmpty())
            return control()->text().isEmpty() ? control()->toolTip() : control()->text();
        return own;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The base class knows only general widget states, so what is particular to a button is
        // added here.
        state.pressed = control()->isDown();
        state.checkable = control()->isCheckable();
        state.checked = control()->isChecked();
        return state;
    }
};

// A language panel, named by its caption.
class PanelButtonAccessible : public LaterPressedAccessible<PanelButton> {
public:
    using LaterPressedAccessible::LaterPressedAccessible;

    QString text(QAccessible::Text t) const override
    {
        QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return control()->text();
        return own;
    }
};

// A link that names its address and opens it when pressed.
class LinkLabelAccessible : public QAccessibleWidget, public QAccessibleHyperlinkInterface {
public:
    explicit LinkLabelAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return link()->text();
        // The address replaces whatever value the base class gave, while the name above is only
        // filled in when empty.
        if (t == QAccessible::Value)
            return link()->address();
        return own;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            clickLater(link());
        else
            QAccessibleWidget::doAction(action);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The result travels as void*, so the cast to the second base has to happen here;
        // returning plain this would hand Qt the wrong part of the object.
        if (type == QAccessible::HyperlinkInterface)
            return static_cast<QAccessibleHyperlinkInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString anchor() const override { return link()->text(); }
    QString anchorTarget() const override { return link()->address(); }
    int startIndex() const override { return 0; }
    // The whole label is one link, so the range runs from 0 to the text's length: 0 to 11 for
    // "example.org".
    int endIndex() const override { return static_cast<int>(link()->text().size()); }
    // Both base classes declare isValid(), and this one override answers for the two of them.
    bool isValid() const override { return QAccessibleWidget::isValid(); }

private:
    LinkLabel* link() const { return static_cast<LinkLabel*>(widget()); }
};

// The extension box, named by its label with the extension as its value, as readers expect
// of an editable combo box (Qt's own one is named by its value on Linux).
class ExtComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ExtComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = box()->isEditable();
        state.expandable = true;
        // The view is tested for null before it is asked whether it is on screen.
        state.expanded = box()->view() && box()->view()->isVisible();
        return state;
    }
    QStringList actionNames() const override { return {showMenuAction(), setFocusAction()}; }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction())
            QTimer::singleShot(0, box(), [box = box()] { box->showPopup(); });
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* controlInterface(const QString& className, QObject* object)
{
    // An object the reader tree answers for never reaches the class checks below.
    if (QAccessibleInterface* told = screenReaderTreeInterface(object))
        return told;
    if (className == "ExtComboBox"_L1) {
        if (auto* box = qobject_cast<QComboBox*>(object))
            return new ExtComboBoxAccessible(box);
    } else if (className == "InfoListBox"_L1) {
        if (auto* list = qobject_cast<InfoListBox*>(object))
            return new InfoListAccessible(list);
    } else if (className == "PanelButton"_L1) {
        if (auto* panel = qobject_cast<PanelButton*>(object))
            return new PanelButtonAccessible(panel);
    } else if (object->property(PressLaterProperty).toBool()) {
        // This mark is looked up on the object, whatever its class name, but a name matched above
        // takes precedence over it.
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            return new LaterPressedButtonAccessible(button);
    } else if (className == "LinkLabel"_L1) {
        if (auto* link = qobject_cast<LinkLabel*>(object))
            return new LinkLabelAccessible(link);
    }
    return nullptr;
}

} // namespace

void installControlAccessibility()
{
    // The static initialiser runs once per process, so the call made by each new about box adds no
    // further registration.
    static const bool installed = [] {
        QAccessible::installFactory(controlInterface);
        return true;
    }();
    (void)installed;
}

void pressLaterForScreenReaders(QAbstractButton* button)
{
    // Qt keeps the adapter it first made for an object, so a mark set after that changes nothing.
    button->setProperty(PressLaterProperty, true);
}
