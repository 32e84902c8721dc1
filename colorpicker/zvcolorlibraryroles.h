/*
 * Defines the role numbers that library items answer in data and setData. UserRole + 4 has no name
 * in this set.
 */
#pragma once

#include <Qt>

// Item-data roles of the colour library.
namespace ZVColorLibraryRoles {
constexpr int ColorRole = Qt::UserRole + 1;              // 257
constexpr int UidRole = Qt::UserRole + 2;                // 258
constexpr int ColorTextRole = Qt::UserRole + 3;          // 259
constexpr int UserListRole = Qt::UserRole + 5;           // 261
constexpr int ItemTypeRole = Qt::UserRole + 6;           // 262
constexpr int ShownRole = Qt::UserRole + 7;              // 263
constexpr int OriginatingPresetRole = Qt::UserRole + 8;  // 264
constexpr int VendorIdRole = Qt::UserRole + 9;           // 265
} // namespace ZVColorLibraryRoles
