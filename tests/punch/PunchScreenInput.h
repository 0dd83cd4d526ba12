#pragma once

#include "TClock2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// The employee at the punch screen picks his number and types his card, as he does.
inline void identify(TClock2& screen, const QString& employee, const QString& card)
{
    screen.ComboBox1->setEditText(QString());
    QTest::keyClicks(screen.ComboBox1->lineEdit(), employee);
    screen.Edit4->clear();
    QTest::keyClicks(screen.Edit4, card);
}
