/*
 * Drives the main window through its controls, found by object name, and reads values back from
 * the text of the store. Input goes through QTest events, so the controls' own handlers run as
 * they do for a user.
 */
#include "tests/support/WindowProbe.h"

#include <QApplication>
#include <QTest>

QLineEdit* WindowProbe::edit(int number) const
{
    const QByteArray name = "Edit" + QByteArray::number(number);
    return control<QLineEdit>(name.constData());
}

QWidget* WindowProbe::designedControl(QWidget* focused) const
{
    if (focused && focused->parentWidget() == extBox())
        return extBox();
    return focused;
}

void WindowProbe::typeExtension(const QString& text) const
{
    ExtComboBox* box = extBox();
    box->setFocus();
    // With the old text selected, the first key replaces it instead of adding to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, text);
}

void WindowProbe::clickPanel(const char* name) const
{
    QTest::mouseClick(panel(name), Qt::LeftButton);
}

QByteArray storedValue(const QByteArray& storeText, const char* name)
{
    const QByteArray prefix = QByteArray("\"") + name + "\"=";
    for (QByteArray line : storeText.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QByteArray();
}

bool WindowProbe::showActive() const
{
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowActive(&form);
}
