// The map file: reading an XML map into the model (adding to what it holds)
// and writing the listed supplies and lights with every group.
//
// A file is read in full before anything is taken in; it must hold exactly
// one top-level node, a "map" element (an XML declaration counts as a node,
// so a file that has one is refused, as the program has always done). An
// object whose uid the model already holds is merged into the one held.
// Saving goes through a temporary file that replaces the old map only when
// the whole text was written.

#include "mapmodel.h"

#include "datasupply.h"
#include "group.h"
#include "light.h"
#include "modelconstants.h"
#include "modellog.h"
#include "xmlvalues.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

using namespace ModelConstants;

namespace {

const QString kMapTag = QStringLiteral("map");
const QString kVersionText = QStringLiteral("2.3.1");
const QString kLoadingText = QStringLiteral("Loading Map");
const QString kSavingSuppliesText = QStringLiteral("Saving Interfaces...");
const QString kSavingLightsText = QStringLiteral("Saving Lights...");
const QString kSavingGroupsText = QStringLiteral("Saving Groups...");
const QString kUnableToOpen = QStringLiteral("Error: Unable to open file.");
constexpr int kIndent = 1;

int progressStep(int total)
{
    return qMax(1, total / kProgressSteps);
}

} // namespace

bool MapModel::openMap(const QString &fileName, NetworkInfo network)
{
    QDomDocument document(QStringLiteral("mydocument"));
    if (!readMapDocument(fileName, document))
        return false;
    return parseMap(document.firstChild(), network);
}

bool MapModel::readMapDocument(const QString &fileName, QDomDocument &document)
{
    Q_EMIT msg(QStringLiteral("Opening map file: ") + fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcModel) << kUnableToOpen;
        Q_EMIT msg(kUnableToOpen);
        return false;
    }
    QString error;
    int line = 0;
    int column = 0;
    const bool parsed = document.setContent(&file, false, &error, &line, &column);
    file.close();
    if (!parsed) {
        qCDebug(lcModel) << "Error:" << error << "in line " << line << "column" << column;
        Q_EMIT msg(QStringLiteral("Error in line: %1, column: %2").arg(line).arg(column));
        return false;
    }
    const int children = int(document.childNodes().count());
    Q_EMIT msg(QStringLiteral("Doc has ") + QString::number(children) + QStringLiteral(" children."));
    if (children != 1)
        return false;
    const QDomNode root = document.firstChild();
    return root.isElement() && root.nodeName() == kMapTag;
}

bool MapModel::parseMap(const QDomNode &node, NetworkInfo network)
{
    if (!node.isElement() || node.nodeName() != kMapTag)
        return false;
    const QDomNodeList children = node.childNodes();
    const int count = int(children.count());
    Q_EMIT msg(QStringLiteral("Map has %1 children.").arg(count));
    const int step = progressStep(count);
    Q_EMIT progressStarted(0, count, kLoadingText);
    LoadedUids loaded;
    for (int i = 0; i < count; ++i) {
        const QDomNode child = children.at(i);
        if (child.isElement())
            readMapElement(child.toElement(), network, loaded);
        if (i % step == 0)
            Q_EMIT progressUpdated(i);
    }
    Q_EMIT progressUpdated(count);
    if (!m_imageFile.isEmpty())
        Q_EMIT newImageFile();
    for (const quint64 uid : std::as_const(loaded.supplies))
        Q_EMIT newDataSupply(uid);
    for (const quint64 uid : std::as_const(loaded.lights))
        Q_EMIT newLight(uid);
    for (const quint64 uid : std::as_const(loaded.groups))
        Q_EMIT newGroup(uid);
    for (DataSupply *supply : std::as_const(m_dataSupplies)) {
        if (supply)
            supply->computePortSizes();
    }
    return true;
}

void MapModel::readMapElement(const QDomElement &element, const NetworkInfo &network, LoadedUids &loaded)
{
    const QString tag = element.tagName();
    if (tag == QStringLiteral("version")) {
        m_version = element.text();
    } else if (tag == QStringLiteral("DataSupply") || tag == QStringLiteral("c")) {
        readMapSupply(element, network, loaded);
    } else if (tag == QStringLiteral("light") || tag == QStringLiteral("l")) {
        QDomNode node = element;
        auto *light = new Light(&node);
        if (loadLight(light)) {
            loaded.lights.append(light->getUid());
        } else {
            m_lights.value(light->getUid())->copyFrom(light);
            delete light;
        }
    } else if (tag == QStringLiteral("group") || tag == QStringLiteral("g")) {
        auto *group = new Group(element);
        if (loadGroup(group))
            loaded.groups.append(group->getUid());
        else
            delete group;
    } else if (tag == QStringLiteral("imagefile")) {
        m_imageFile = element.text();
    } else if (tag == QStringLiteral("postsync")) {
        bool ok = false;
        const int value = element.text().trimmed().toInt(&ok);
        m_postSync = ok && value != 0;
    }
}

void MapModel::readMapSupply(const QDomElement &element, const NetworkInfo &network, LoadedUids &loaded)
{
    for (QDomElement type = element.firstChildElement(); !type.isNull(); type = type.nextSiblingElement()) {
        if (type.tagName() != QStringLiteral("type") && type.tagName() != QStringLiteral("t"))
            continue;
        const int mode = int(XmlValues::signedDecimal(type.text(), 0));
        if (mode == kModeVyrexUnicast)
            Q_EMIT msg(tr("Loading a Vyrex IP DataSupply."));
        else if (mode == kModeVyrexBroadcast)
            Q_EMIT msg(tr("Loading a Vyrex Broadcast DataSupply."));
        else if (mode == kModeSacn || mode == kModeArtNet)
            Q_EMIT msg(tr("Loading a SACN DataSupply."));
        else
            continue; // USB supplies and unknown modes are not loaded
        QDomNode node = element;
        auto *supply = new DataSupply(mode, &node);
        if (loadDataSupply(supply)) {
            supply->setNetworkName(network.name);
            supply->setNetworkLabel(network.subnetMask);
            supply->setInterfaceAddress(network.ipAddress);
            loaded.supplies.append(supply->getUid());
        } else {
            m_dataSupplies.value(supply->getUid())->copyPropertiesFrom(supply);
            delete supply;
        }
    }
}

bool MapModel::saveMap(const QString &fileName, const QList<quint64> &dataSupplyUids,
                       const QList<quint64> &lightUids)
{
    QDomDocument document;
    QDomElement root = document.createElement(kMapTag);
    document.appendChild(root);
    XmlValues::append(document, root, QStringLiteral("imagefile"), m_imageFile);
    XmlValues::append(document, root, QStringLiteral("postsync"), QStringLiteral("0"));
    XmlValues::append(document, root, QStringLiteral("version"), kVersionText);

    const int total = int(m_groups.size() + m_lights.size() + m_dataSupplies.size());
    const int step = progressStep(total);
    int written = 0;
    const auto counted = [&] {
        if (++written % step == 0)
            Q_EMIT progressUpdated(written);
    };
    Q_EMIT progressStarted(0, total, kSavingSuppliesText);
    for (const quint64 uid : dataSupplyUids) {
        if (DataSupply *supply = m_dataSupplies.value(uid)) {
            root.appendChild(supply->writeXml(document));
            counted();
        }
    }
    Q_EMIT progressTextChanged(kSavingLightsText);
    for (const quint64 uid : lightUids) {
        if (Light *light = m_lights.value(uid)) {
            root.appendChild(light->writeXml(document));
            counted();
        }
    }
    Q_EMIT progressTextChanged(kSavingGroupsText);
    for (Group *group : std::as_const(m_groups)) {
        if (group && group->getName() != QLatin1String(kSelectionGroupName)) {
            root.appendChild(group->writeXml(document));
            counted();
        }
    }
    Q_EMIT progressUpdated(total);

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = document.toString(kIndent).toUtf8();
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
