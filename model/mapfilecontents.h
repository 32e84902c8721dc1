#pragma once

#include "datasupply.h"
#include "group.h"
#include "light.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// A map file read in full and checked, not yet taken into a model: one entry
// per child element of its "map" element that describes something, in file
// order, holding the objects it describes, and the number of child nodes of
// the map. Whatever is not taken in is deleted with it.
struct MapFileContents
{
    struct Entry
    {
        enum class Kind { Skipped, Version, ImageFile, PostSync, Supplies, Light, Group };

        Kind kind = Kind::Skipped;
        // The element's place among the map's child nodes.
        int index = 0;
        QString text;
        // A supply element gives one supply per loadable "type" it names.
        std::vector<std::pair<int, std::unique_ptr<DataSupply>>> supplies;
        std::unique_ptr<Light> light;
        std::unique_ptr<Group> group;
    };

    std::vector<Entry> entries;
    int children = 0;
    // True once a whole, well-formed map was read.
    bool complete = false;

    void clear()
    {
        entries.clear();
        children = 0;
        complete = false;
    }
};
