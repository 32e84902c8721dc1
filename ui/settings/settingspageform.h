/*
 * Builds the settings page's widget tree once and keeps pointers to the layouts that other page
 * code fills with rows and panels. build must run before any other member is used, since every
 * pointer stays null until then. The add-devices and properties scroll areas are siblings in the
 * page layout, and other code shows one while hiding the other. addNetworkPanel relies on the two
 * stretches that build puts into networkLayout.
 */
#pragma once

#include "settingspage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

// The page's layouts, top to bottom: the banner row, the add-devices area
// and the properties area (header rows, property rows, startup channel rows,
// firmware rows, then the network panel centred below them).
struct SettingsPage::Form
{
    // Null until build runs; once a layout is added to a parent layout or widget, Qt's parent
    // chain owns it, so none of these are deleted here.
    QVBoxLayout *pageLayout = nullptr;
    QVBoxLayout *bannerLayout = nullptr;
    QScrollArea *addDevicesArea = nullptr;
    QVBoxLayout *addDevicesLayout = nullptr;
    QScrollArea *propertiesArea = nullptr;
    QVBoxLayout *headerLayout = nullptr;
    QVBoxLayout *propertyLayout = nullptr;
    QVBoxLayout *startupLayout = nullptr;
    QVBoxLayout *firmwareLayout = nullptr;
    QHBoxLayout *networkLayout = nullptr;

    void build(QWidget *page)
    {
        pageLayout = new QVBoxLayout(page);
        bannerLayout = new QVBoxLayout;
        pageLayout->addLayout(bannerLayout);

        addDevicesArea = newScrollArea(page, QStringLiteral("scrollAreaAddDevices"));
        addDevicesArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *addDevicesContent = new QWidget;
        addDevicesLayout = new QVBoxLayout(addDevicesContent);
        // The trailing stretch keeps rows packed at the top; a widget inserted at index 0 lands
        // above it.
        addDevicesLayout->addStretch(1);
        addDevicesArea->setWidget(addDevicesContent);
        pageLayout->addWidget(addDevicesArea);

        propertiesArea = newScrollArea(page, QStringLiteral("scrollAreaProperties"));
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("propertiesContent"));
        auto *column = new QVBoxLayout(content);
        headerLayout = newRowsLayout(column);
        propertyLayout = newRowsLayout(column);
        startupLayout = newRowsLayout(column);
        firmwareLayout = newRowsLayout(column);
        // The stretches above and below the network row share the leftover height, so the panel
        // sits vertically centred under the firmware rows.
        column->addStretch(1);
        networkLayout = new QHBoxLayout;
        // Two stretches with nothing between them yet; addNetworkPanel inserts at index 1 so the
        // panel is centred horizontally.
        networkLayout->addStretch(1);
        networkLayout->addStretch(1);
        column->addLayout(networkLayout);
        column->addStretch(1);
        propertiesArea->setWidget(content);
        pageLayout->addWidget(propertiesArea);
    }

    // Puts a widget between the network layout's two spacers.
    void addNetworkPanel(QWidget *panel) { networkLayout->insertWidget(1, panel); }

private:
    static QScrollArea *newScrollArea(QWidget *page, const QString &name)
    {
        auto *area = new QScrollArea(page);
        area->setObjectName(name);
        area->setFrameShape(QFrame::NoFrame);
        // The content widget grows with the viewport, so the stretches inside it have room to
        // work.
        area->setWidgetResizable(true);
        return area;
    }

    static QVBoxLayout *newRowsLayout(QVBoxLayout *column)
    {
        auto *layout = new QVBoxLayout;
        // All four row groups share one spacing taken from the page.
        layout->setSpacing(SettingsPage::kRowSpacing);
        column->addLayout(layout);
        return layout;
    }
};
