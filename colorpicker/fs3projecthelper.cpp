#include "fs3projecthelper.h"

#include <QDomNodeList>

namespace {
const QString kList = QStringLiteral("ColorLibrary");
const QString kColor = QStringLiteral("Color");
const QString kMissing = QStringLiteral("empty attribute");
} // namespace

FS3ProjectHelper::FS3ProjectHelper(UniqueListName uniqueListName, QObject *parent)
    : QObject(parent)
    , m_uniqueListName(std::move(uniqueListName))
{
}

QDomElement FS3ProjectHelper::writeColorLibrary(QDomDocument &document, const QStringList &uids,
                                                const QStringList &names, const QStringList &values,
                                                const QStringList &originatingPresets, const QStringList &vendorIds)
{
    QDomElement list = document.createElement(kList);
    const auto at = [](const QStringList &l, qsizetype i) { return i < l.size() ? l.at(i) : QString(); };
    for (qsizetype i = 0; i < uids.size(); ++i) {
        QDomElement color = document.createElement(kColor);
        color.setAttribute(QStringLiteral("name"), at(names, i));
        color.setAttribute(QStringLiteral("uid"), uids.at(i));
        color.setAttribute(QStringLiteral("value"), at(values, i));
        color.setAttribute(QStringLiteral("originatingPreset"), at(originatingPresets, i));
        color.setAttribute(QStringLiteral("colorId"), at(vendorIds, i));
        list.appendChild(color);
    }
    return list;
}

bool FS3ProjectHelper::readDocument(const QDomDocument &document, QString *error)
{
    const QDomNodeList lists = document.elementsByTagName(kList);
    for (int i = 0; i < lists.count(); ++i) {
        const QDomElement list = lists.at(i).toElement();
        bool numeric = false;
        const int isUser = list.attribute(QStringLiteral("isUserLibrary")).toInt(&numeric, 10);
        const QString name = m_uniqueListName ? m_uniqueListName(list.attribute(QStringLiteral("name")))
                                              : list.attribute(QStringLiteral("name"));
        emit insertList(name, numeric && isUser != 0);
        QDomElement color = list.firstChildElement(kColor);
        if (color.isNull()) {
            if (error)
                *error = tr("Found NULL ZVColorLibrary element");
            continue;
        }
        for (; !color.isNull(); color = color.nextSiblingElement(kColor)) {
            emit insertColor(color.attribute(QStringLiteral("uid")), color.attribute(QStringLiteral("name"), kMissing),
                             color.attribute(QStringLiteral("value"), kMissing),
                             color.attribute(QStringLiteral("originatingPreset")),
                             name, color.attribute(QStringLiteral("colorId")));
        }
    }
    return true;
}
