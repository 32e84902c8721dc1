// The map file: reading an XML map into the model (adding to what it holds)
// and writing the listed supplies and lights with every group.
//
// A file is read in one pass, each element of the map turned into its
// objects as it is read and its text released, and nothing is taken in
// before the whole file was read; it must hold exactly one top-level node,
// a "map" element (an XML declaration counts as a node, so a file that has
// one is refused, as the program has always done). An object whose uid the
// model already holds is merged into the one held.
// Saving goes through WholeFileWriter: the old map is replaced only when
// the whole text reached the disk.

#include "mapmodel.h"

#include "datasupply.h"
#include "group.h"
#include "light.h"
#include "mapfilecontents.h"
#include "mapfilestream.h"
#include "modelconstants.h"
#include "modellog.h"
#include "wholefilewriter.h"
#include "xmlvalues.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>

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

using Entry = MapFileContents::Entry;

int progressStep(int total)
{
    return qMax(1, total / kProgressSteps);
}

bool isLoadableMode(int mode)
{
    return mode == kModeVyrexUnicast || mode == kModeVyrexBroadcast || mode == kModeSacn || mode == kModeArtNet;
}

// A supply element gives one supply per "type" child naming a mode the
// program loads; USB supplies and unknown modes are left out.
Entry readSupplies(const XmlNode &element)
{
    Entry entry{Entry::Kind::Supplies, 0, {}, {}, {}, {}};
    for (const XmlNode &type : element.children) {
        if (!type.isElement() || (type.name != QStringLiteral("type") && type.name != QStringLiteral("t")))
            continue;
        const int mode = int(XmlValues::signedDecimal(type.text(), 0));
        if (isLoadableMode(mode))
            entry.supplies.emplace_back(mode, std::make_unique<DataSupply>(mode, element));
    }
    return entry;
}

// The objects or value one child node of the "map" element describes.
Entry readEntry(const XmlNode &child)
{
    if (!child.isElement())
        return Entry();
    const QString &tag = child.name;
    if (tag == QStringLiteral("version"))
        return Entry{Entry::Kind::Version, 0, child.text(), {}, {}, {}};
    if (tag == QStringLiteral("DataSupply") || tag == QStringLiteral("c"))
        return readSupplies(child);
    if (tag == QStringLiteral("light") || tag == QStringLiteral("l"))
        return Entry{Entry::Kind::Light, 0, {}, {}, std::make_unique<Light>(child), {}};
    if (tag == QStringLiteral("group") || tag == QStringLiteral("g"))
        return Entry{Entry::Kind::Group, 0, {}, {}, {}, std::make_unique<Group>(child)};
    if (tag == QStringLiteral("imagefile"))
        return Entry{Entry::Kind::ImageFile, 0, child.text(), {}, {}, {}};
    if (tag == QStringLiteral("postsync"))
        return Entry{Entry::Kind::PostSync, 0, child.text(), {}, {}, {}};
    return Entry();
}

} // namespace

bool MapModel::openMap(const QString &fileName, NetworkInfo network)
{
    MapFileContents contents;
    return readMapFile(fileName, contents) && takeInMap(contents, network);
}

bool MapModel::readMapFile(const QString &fileName, MapFileContents &contents)
{
    contents.clear();
    Q_EMIT msg(QStringLiteral("Opening map file: ") + fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcModel) << kUnableToOpen;
        Q_EMIT msg(kUnableToOpen);
        return false;
    }
    // Only what describes something is kept; the other nodes are counted.
    const MapFileStream::Result result = MapFileStream::read(&file, kMapTag, [&contents](const XmlNode &child) {
        Entry entry = readEntry(child);
        entry.index = contents.children++;
        if (entry.kind != Entry::Kind::Skipped)
            contents.entries.push_back(std::move(entry));
    });
    file.close();
    if (!result.wellFormed) {
        contents.clear();
        qCDebug(lcModel) << "Error:" << result.error << "in line " << result.errorLine << "column"
                         << result.errorColumn;
        Q_EMIT msg(QStringLiteral("Error in line: %1, column: %2").arg(result.errorLine).arg(result.errorColumn));
        return false;
    }
    Q_EMIT msg(QStringLiteral("Doc has ") + QString::number(result.documentNodes) + QStringLiteral(" children."));
    contents.complete = result.isSingle(kMapTag);
    if (!contents.complete)
        contents.clear();
    return contents.complete;
}

bool MapModel::takeInMap(MapFileContents &contents, NetworkInfo network)
{
    if (!contents.complete)
        return false;
    const int count = contents.children;
    Q_EMIT msg(QStringLiteral("Map has %1 children.").arg(count));
    const int step = progressStep(count);
    Q_EMIT progressStarted(0, count, kLoadingText);
    LoadedUids loaded;
    size_t next = 0;
    for (int i = 0; i < count; ++i) {
        if (next < contents.entries.size() && contents.entries[next].index == i)
            takeInEntry(contents, next++, network, loaded);
        if (i % step == 0)
            Q_EMIT progressUpdated(i);
    }
    takeInOwnGroups(loaded);
    contents.clear();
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

void MapModel::takeInEntry(MapFileContents &contents, size_t index, const NetworkInfo &network, LoadedUids &loaded)
{
    Entry &entry = contents.entries[index];
    switch (entry.kind) {
    case Entry::Kind::Version:
        m_version = entry.text;
        break;
    case Entry::Kind::Supplies:
        takeInSupplies(contents, index, network, loaded);
        break;
    case Entry::Kind::Light:
        if (loadLight(entry.light.get()))
            loaded.lights.append(entry.light.release()->getUid());
        else
            m_lights.value(entry.light->getUid())->copyFrom(entry.light.get());
        break;
    case Entry::Kind::Group:
        if (loadGroup(entry.group.get()))
            loaded.groups.append(entry.group.release()->getUid());
        else if (entry.group && entry.group->getType() == kSingleLightGroupType)
            loaded.refusedOwnGroups.insert(entry.group->getUid());
        break;
    case Entry::Kind::ImageFile:
        m_imageFile = entry.text;
        break;
    case Entry::Kind::PostSync: {
        bool ok = false;
        const int value = entry.text.trimmed().toInt(&ok);
        m_postSync = ok && value != 0;
        break;
    }
    case Entry::Kind::Skipped:
        break;
    }
    entry = Entry(); // what was not taken in goes now
}

// Every light has its own single-light group, which effects reach it
// through. A file the program saved holds them; one edited by hand or
// written by another tool may not, and a light taken in without one would
// stay dark under every effect. Such a light gets its group as a light added
// to the model does, once the whole file is in, so the file's own groups
// come first and keep their uids; a group of another type under the light's
// uid is refused as a discovered light's group is, and the selection
// group's reserved uid is never taken. Each refusal is told once: a light
// whose own group the file brought and the model refused is not given
// another, which the same uid would refuse again.
void MapModel::takeInOwnGroups(LoadedUids &loaded)
{
    for (const quint64 uid : std::as_const(loaded.lights)) {
        const Group *group = m_groups.value(uid);
        if (group && group->getType() == kSingleLightGroupType)
            continue;
        if (loaded.refusedOwnGroups.contains(uid))
            continue;
        if (uid == kSelectionGroupUid) {
            Q_EMIT msg(group ? tr("loadGroup: uid already exists")
                             : tr("loadGroup: uid reserved for the selection group"));
            continue;
        }
        if (loadOwnGroup(m_lights.value(uid)))
            loaded.groups.append(uid);
    }
}

void MapModel::takeInSupplies(MapFileContents &contents, size_t index, const NetworkInfo &network,
                              LoadedUids &loaded)
{
    for (auto &[mode, supply] : contents.entries[index].supplies) {
        if (mode == kModeVyrexUnicast)
            Q_EMIT msg(tr("Loading a Vyrex IP DataSupply."));
        else if (mode == kModeVyrexBroadcast)
            Q_EMIT msg(tr("Loading a Vyrex Broadcast DataSupply."));
        else
            Q_EMIT msg(tr("Loading a SACN DataSupply."));
        if (loadDataSupply(supply.get())) {
            supply->setNetworkName(network.name);
            supply->setNetworkLabel(network.subnetMask);
            supply->setInterfaceAddress(network.ipAddress);
            loaded.supplies.append(supply.release()->getUid());
        } else {
            m_dataSupplies.value(supply->getUid())->copyPropertiesFrom(supply.get());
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

    QString error;
    if (WholeFileWriter::save(fileName, document.toString(kIndent).toUtf8(), &error))
        return true;
    qCWarning(lcModel).noquote() << QStringLiteral("Map file %1 not saved: %2").arg(fileName, error);
    return false;
}
