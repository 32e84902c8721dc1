// The group element of the map file.

#include "group.h"

#include "modelconstants.h"
#include "xmlvalues.h"

#include <QDomDocument>
#include <QDomElement>

using namespace XmlValues;

namespace {

// Tag of the element writeXml creates.
const QString kGroupTag = QStringLiteral("g");
// Fallback passed for the "o" value.
constexpr int kDefaultOrder = 40;

} // namespace

void Group::readXml(const XmlNode &node)
{
    // Both the short and the long tag are accepted for type, self, name and child; order has only
    // "o". Absent tags keep current values, and children are appended to any already listed.
    forEachValue(node, [this](const QString &tag, const QString &value, const XmlNode &) {
        if (tag == "t" || tag == "type")
            m_type = int(signedDecimal(value, 0));
        else if (tag == "s" || tag == "self")
            m_uid = hex(value, ModelConstants::kUnreadId);
        else if (tag == "n" || tag == "name")
            m_name = value;
        else if (tag == "o")
            m_order = int(signedDecimal(value, kDefaultOrder));
        else if (tag == "c" || tag == "child")
            appendUid(m_children, value);
    });
    // Child uids may have changed, so the row groups are marked stale.
    m_rowGroupsValid = false;
}

QDomElement Group::writeXml(QDomDocument &document) const
{
    // Only short tags are written, with uids as hex text and one "c" per child in list order.
    QDomElement element = document.createElement(kGroupTag);
    append(document, element, "t", QString::number(m_type));
    append(document, element, "s", hexText(m_uid));
    append(document, element, "n", m_name);
    append(document, element, "o", QString::number(m_order));
    for (const quint64 uid : m_children)
        append(document, element, "c", hexText(uid));
    return element;
}
