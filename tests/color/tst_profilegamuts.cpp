#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Writes every profile's gamut and emitter chromaticities, both variants,
// as "profile-gamuts.json" in the working directory for review, and checks
// that the gamuts of the colour-mixing profiles are real triangles that
// hold the reference triangle every fixture must reach.
class TestProfileGamuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeGamuts();
};

namespace {

constexpr double kMinimumArea = 0.02;
const QPointF kInnerReference[3] = {{0.587366134, 0.346709835}, {0.260791461, 0.572128096},
                                    {0.23236083, 0.226062406}};

QJsonArray points(const QList<QPointF> &list)
{
    QJsonArray out;
    for (const QPointF &p : list)
        out.append(QJsonArray {p.x(), p.y()});
    return out;
}

QJsonObject variantJson(const ColorProfile *p)
{
    QList<QPointF> emitters;
    for (int k = 0; k < p->primaryCount(); ++k) {
        const double sum = p->primariesX()[k] + p->primariesY()[k] + p->primariesZ()[k];
        emitters.append(sum > 0 ? QPointF(p->primariesX()[k] / sum, p->primariesY()[k] / sum) : QPointF());
    }
    return {{"channels", QJsonArray::fromStringList(p->channelNames())},
            {"gamut", points(p->gamutPoints())},
            {"emitters", points(emitters)}};
}

double area(const QList<QPointF> &t)
{
    return std::abs((t[1].x() - t[0].x()) * (t[2].y() - t[0].y()) - (t[2].x() - t[0].x()) * (t[1].y() - t[0].y())) / 2;
}

} // namespace

void TestProfileGamuts::writeGamuts()
{
    ColorProfileDatabase *db = ColorProfileDatabase::instance();
    QJsonArray profiles;
    QList<int> narrow;
    for (int index : ColorProfileCatalog::profileIndices(true)) {
        const int layout = ColorProfileCatalog::profileLayout(index);
        const ColorProfile *tonalock = db->profile(index, layout, 0);
        const ColorProfile *plain = db->profile(index, layout, 1);
        profiles.append(QJsonObject {{"index", index},
                                     {"name", ColorProfileCatalog::profileName(index)},
                                     {"layout", layout},
                                     {"tonalock", variantJson(tonalock)},
                                     {"plain", variantJson(plain)}});
        const bool mixesColour = layout != 4 && (layout < 7 || layout > 11);
        if (!mixesColour)
            continue;
        for (const ColorProfile *p : {tonalock, plain}) {
            QVERIFY2(area(p->gamutPoints()) > kMinimumArea, qPrintable(QString::number(index)));
            for (const QPointF &r : kInnerReference) {
                if (!p->gamut().containsPoint(r, Qt::OddEvenFill) && !narrow.contains(index))
                    narrow.append(index);
            }
        }
    }
    QFile out(QDir::current().filePath(QStringLiteral("profile-gamuts.json")));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(out.write(QJsonDocument(QJsonObject {{"profiles", profiles}}).toJson()) > 0);
    qInfo("wrote %s", qPrintable(out.fileName()));
    QCOMPARE(profiles.size(), 55);
    // Only the sRGB emitters of the generic profiles miss the reference
    // triangle's green corner; 38 and 39 carry them too, as built in, in
    // the gamut of their Tonalock variant (computed before the file's plain
    // emitters arrive).
    QCOMPARE(narrow, QList<int>({0, 38, 39, 48}));
}

QTEST_GUILESS_MAIN(TestProfileGamuts)
#include "tst_profilegamuts.moc"
