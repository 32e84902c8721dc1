#pragma once

#include <QList>

class Light;

// The rows of lights that a group hands to the effects: a jagged array, one
// row per row of the installation as the group sees it. The group owns it
// and replaces it when it rebuilds; a holder fetches it again from the group
// for every render (Group::getLightGrid), never keeping it across frames.
struct LightGrid
{
    int rowCount = 0;
    int totalCount = 0;
    QList<int> rowLengths;
    QList<QList<Light *>> rows;
};
