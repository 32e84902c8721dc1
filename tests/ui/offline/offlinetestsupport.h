#pragma once

// Shared by the offline-mapping window tests: the built-in dictionary and
// property map, a read interface over no transport (property names only,
// no sockets), supplies and lights taken into a real map model, and the
// user's hands on a form (typing into fields and spin boxes, picking a
// name from a combo box's open list, clicking).
#include "datasupply.h"
#include "devicedictionary.h"
#include "dictionaryresources.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "propertymapper.h"
#include "vyrexreadinterface.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace OfflineTest {

inline void registerBuiltInData()
{
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QCoreApplication::setApplicationName(QStringLiteral("Solvane"));
}

inline std::unique_ptr<VyrexReadInterface> namesOnlyReadInterface()
{
    return std::make_unique<VyrexReadInterface>(DeviceDictionary::instance(), PropertyMapper::instance(), nullptr);
}

inline DataSupply *addSupply(MapModel &model, quint64 uid, const QString &network, const QString &ip,
                             const QString &name = QStringLiteral("Supply"))
{
    auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
    supply->setUid(uid);
    supply->setSerialNumber(uid);
    supply->setName(name);
    supply->setNetworkName(network);
    supply->setIpAddress(QHostAddress(ip));
    supply->setPortCount(4);
    if (!model.addDataSupply(supply)) {
        delete supply;
        return nullptr;
    }
    return supply;
}

inline Light *addLight(MapModel &model, DataSupply *supply, quint64 uid, double x, double y)
{
    auto *light = new Light();
    light->setUid(uid);
    light->setSerialNumber(uid);
    light->setDataSupplyUid(supply->getUid());
    LightPosition position;
    position.x = x;
    position.y = y;
    light->setPosition(position);
    if (!model.addLight(light)) {
        delete light;
        return nullptr;
    }
    supply->addLight(uid);
    return light;
}

// Replaces a line edit's text by typing, as the user would.
inline void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

inline void retype(QSpinBox *spinBox, int value)
{
    spinBox->setFocus();
    QTest::keyClick(spinBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spinBox, QString::number(value));
}

// Opens the combo box's list with a click and walks to the name with the
// arrow keys, then Return, as a keyboard user picks from the open list.
inline bool pick(QComboBox *combo, const QString &name)
{
    const int row = combo->findText(name);
    if (row < 0)
        return false;
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *view = combo->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    return combo->currentText() == name && !view->isVisible();
}

} // namespace OfflineTest
