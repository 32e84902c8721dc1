#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What one command printed for the asset service, sorted by kind, with the
// relations between the gateway (this program), its supplies, controllers and
// fixtures. Each relation table maps a parent to its children; a child is the
// serial number as a JSON string text (in double quotes).
struct ZvPublishRecords
{
    using RelationTable = QMap<QString, QStringList>;
    using ParentSet = QMap<QString, bool>;

    QString key;
    RelationTable gatewaySupplyRelations;
    RelationTable supplyFixtureRelations;
    RelationTable gatewayControllerRelations;
    // Parents carried by the latest relations request (current pass only).
    ParentSet postedGatewaySupplyParents;
    ParentSet postedSupplyFixtureParents;
    ParentSet postedGatewayControllerParents;
    // Record texts, each the JSON object exactly as printed.
    QStringList controllers;
    QStringList supplies;
    QStringList fixtures;

    bool hasRelations() const
    {
        return !gatewaySupplyRelations.isEmpty() || !supplyFixtureRelations.isEmpty()
               || !gatewayControllerRelations.isEmpty();
    }
    bool hasRecords() const { return !controllers.isEmpty() || !supplies.isEmpty() || !fixtures.isEmpty(); }
};
