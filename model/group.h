#pragma once

#include "lightgrid.h"

#include <QDomNode>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class Light;
class MapModel;
class QDomDocument;
class QDomElement;
struct XmlNode;

// A set of lights that effects render on, kept as a list of child uids that
// the group resolves in its model:
//   type 1: rows of sub-groups; a child of one row is one row, a child of
//           several rows gives its own rows;
//   type 2: one flat row of all sub-groups' lights;
//   type 3: the single light whose uid is the group's own;
//   other types: no rows.
// The group flattens itself into a LightGrid for the effects. A child list
// may come from a file, so a group that reaches itself again through its
// children (itself, or A <-> B) counts that path as no rows and no lights.
//
// Grids hold light pointers. Every deletion in the model moves the model's
// structure generation on; a grid or row-group cache older than it is
// rebuilt before the group hands it out, so a grid fetched from the group
// never names a destroyed light. Holders fetch the grid for every render.
class Group : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Group)

public:
    Group(int type, quint64 uid, const QString &name);
    // Type 0, uid 0, "New Group"; then the group element is read.
    explicit Group(QDomNode node);
    // A group read from its map-file element.
    explicit Group(const XmlNode &node);
    ~Group() override;

    bool setMapModel(MapModel *model);
    MapModel *getMapModel() const { return m_mapModel; }

    bool addChild(quint64 uid);
    bool removeChild(quint64 uid);
    bool setLights(const QList<Light *> &lights);

    int getRowCount() const;
    void buildLightGrid();
    LightGrid *getLightGrid();

    quint64 getUid() const { return m_uid; }
    QString getName() const { return m_name; }
    int getType() const { return m_type; }
    QList<quint64> getChildren() const { return m_children; }
    int getOrder() const { return m_order; }
    void setOrder(int order) { m_order = order; }

    // The name of a light-order code: "Top" ... "Top Left" in blocks of five,
    // "Click order" for 40; empty outside 0..40.
    static QString orderName(int code);

    void readXml(const XmlNode &node);
    QDomElement writeXml(QDomDocument &document) const;

public Q_SLOTS:
    void handleUpdatedLight(quint64 uid);

Q_SIGNALS:
    void msg(QString s);
    void updatedGroup(quint64 uid);

private:
    using Path = QSet<const Group *>;

    int rowCount(Path &path) const;
    void rebuildRowGroups(Path &path);
    void buildGrid(Path &path);
    bool gridIsCurrent() const;
    bool rowGroupsAreCurrent() const;
    quint64 modelGeneration() const;
    QList<Group *> childGroups() const;
    QList<Light *> entriesOf(Group *group, Path &path);
    void childrenChanged();

    QList<quint64> m_children;
    QList<Group *> m_rowGroups;
    bool m_rowGroupsValid = false;
    quint64 m_rowGroupsGeneration = 0;
    Light *m_singleLight = nullptr;
    std::unique_ptr<LightGrid> m_lightGrid;
    quint64 m_gridGeneration = 0;
    int m_type = 0;
    quint64 m_uid = 0;
    QString m_name = QStringLiteral("New Group");
    MapModel *m_mapModel = nullptr;
    int m_order = 40;
};
