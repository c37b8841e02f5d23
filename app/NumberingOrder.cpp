#include "app/Unit1.h"

#include "app/Unit1Guarded.h"
#include "app/Settings.h"
#include "platform/Registry.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// Kept in the store beside the designed values; missing, it is the folder's order.
const QString NumberingOrderValue = QStringLiteral("NumberingOrder");
// Beside them too; missing, companions keep their names as designed.
const QString NumberCompanionsValue = QStringLiteral("NumberCompanions");

struct OrderChoice {
    EntryOrder order = EntryOrder::Folder;
    Text text;
};
constexpr OrderChoice OrderChoices[] = {
    {EntryOrder::Folder, Texts::OrderOfFolder},
    {EntryOrder::DateTaken, Texts::OrderOfDateTaken},
    {EntryOrder::NameNumbers, Texts::OrderOfNameNumbers},
};

} // namespace

// An order that cannot be read is no reason to keep the window from opening: the folder's
// order is the designed one.
void TForm1::loadNumberingOrder()
{
    try {
        Registry registry;
        if (registry.OpenKey(QString::fromLatin1(StoreKeyPath), false)) {
            if (registry.ValueExists(NumberingOrderValue))
                runs_.setNumberingOrder(entryOrderFromStored(registry.ReadInteger(NumberingOrderValue)));
            if (registry.ValueExists(NumberCompanionsValue))
                numberCompanions_ = registry.ReadBool(NumberCompanionsValue);
        }
        registry.CloseKey();
    } catch (const ERegistryException&) {
    }
}

// A choice that says whether it is in force, as the orders do.
void TForm1::addCompanionsSwitch(QMenu& menu, const QString& text)
{
    QAction* action = menu.addAction(text);
    action->setCheckable(true);
    action->setChecked(numberCompanions_);
    connect(action, &QAction::triggered, this, [this](bool on) {
        QMetaObject::invokeMethod(
            this, [this, on] { guarded([this, on] { NumberCompanions(on); }); }, Qt::QueuedConnection);
    });
}

void TForm1::NumberCompanions(bool on)
{
    if (on == numberCompanions_)
        return;
    numberCompanions_ = on;
    Registry registry;
    registry.OpenKey(QString::fromLatin1(StoreKeyPath), true);
    registry.WriteBool(NumberCompanionsValue, on);
    registry.CloseKey();
    FollowInPreview();
}

// A submenu of choices that each say whether they are in force, so that the keyboard and a
// screen reader find them as a mouse does.
QMenu* TForm1::addNumberingOrderMenu(QMenu& menu)
{
    QMenu* orders = menu.addMenu(localized(Texts::NumberInOrderOf));
    auto* group = new QActionGroup(orders); // owned by the submenu, which the menu owns
    group->setExclusive(true);
    for (const OrderChoice& choice : OrderChoices) {
        QAction* action = orders->addAction(localized(choice.text));
        action->setCheckable(true);
        action->setChecked(runs_.numberingOrder() == choice.order);
        group->addAction(action);
        const EntryOrder order = choice.order;
        connect(action, &QAction::triggered, this, [this, order] {
            // Run once the menu has closed, as the menu's other actions are.
            QMetaObject::invokeMethod(
                this, [this, order] { guarded([this, order] { ChooseNumberingOrder(order); }); }, Qt::QueuedConnection);
        });
    }
    return orders;
}

void TForm1::ChooseNumberingOrder(EntryOrder order)
{
    if (order == runs_.numberingOrder())
        return;
    runs_.setNumberingOrder(order);
    Registry registry;
    registry.OpenKey(QString::fromLatin1(StoreKeyPath), true);
    registry.WriteInteger(NumberingOrderValue, static_cast<qint32>(order));
    registry.CloseKey();
    // What the list shows is what will be numbered; a run under way keeps the list it writes.
    if (!runs_.runActive())
        ExtChange();
    FollowInPreview();
}
