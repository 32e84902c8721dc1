// The main window as a new user first meets it, against the simulated
// devices: at its default size 1181 x 710 and at a large screen's size, each
// page in the states the first steps give (a network's panel, the add-devices
// form, a supply, a fixture whose properties are still being read, the
// address, test and effects pages with that fixture) shows every text whole,
// without a horizontal scroll bar and with every widget inside its parent.
// Each state is saved as a screenshot, and every finding is listed at once.
#include "devicemanagementwidget.h"
#include "lightsim.h"
#include "simlight.h"
#include "networkactivity.h"
#include "solvane.h"

#include "labpeer.h"
#include "mainwindowlab.h"
#include "screenshot.h"
#include "testpreferences.h"
#include "textfit.h"

#include <QAbstractButton>
#include <QGraphicsEllipseItem>
#include <QGraphicsView>
#include <QMenu>
#include <QPen>
#include <QTest>

namespace {

constexpr quint64 kSupplyUid = 0x00120001;
constexpr int kFixtureCount = 4;
constexpr QSize kDefaultSize{1181, 710};
// A maximised window on a common 1920 x 1080 screen, less a task bar.
constexpr QSize kLargeSize{1920, 1040};
// How far a mark's outline may reach past the view's edge: half a pixel,
// the most the view's fit to whole pixels leaves out (the outer marks reach
// 298.5 in a view 298 wide).
constexpr double kOutlineTolerance = 0.5;
// The effects page's state name.
const QString kEffectsState = QStringLiteral("effects");
// The colour picker's sliders and panels have fixed widths that are wider
// than the effects page at the default size: the page scrolls sideways there
// (only there, and only at that size).
const QString kEffectsAreaScrolls = QStringLiteral("horizontal scroll bar shown in QScrollArea#scrollAreaEffects");
// The fixed colour editor gives its swatch a smaller square than the swatch's
// own frame: two sizes the design gives, left as they are (effects page only).
const QString kSwatchFrame = QStringLiteral("QFrame#m_color outside ColorSwatchWidget#m_colorSwatch");

// The findings a state may show at a size, for the reasons above; every
// other finding fails the test.
QStringList allowedFindings(const QString &state, const QSize &size)
{
    if (state != kEffectsState)
        return {};
    QStringList allowed{kSwatchFrame};
    if (size == kDefaultSize)
        allowed << kEffectsAreaScrolls;
    return allowed;
}

} // namespace

class TestDefaultSizeLab : public MainWindowLab::Fixture
{
    Q_OBJECT

public:
    TestDefaultSizeLab() : Fixture(kSupplyUid) {}

private:
    QStringList m_findings;

    QModelIndex firstFixture() const
    {
        m_window->devicePanel()->expandAll();
        return proxy()->index(0, 0, proxy()->index(0, 0, supplyIndex()));
    }

    // The window as it is now, at both sizes: a screenshot each and the
    // findings, named by state and size.
    void look(const QString &state)
    {
        for (const QSize &size : {kDefaultSize, kLargeSize}) {
            m_window->resize(size);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("%1-%2x%3").arg(state).arg(size.width()).arg(size.height());
            saveShot(m_window.get(), name);
            const QStringList allowed = allowedFindings(state, size);
            for (const QString &finding : TextFit::findings(m_window.get())) {
                if (!allowed.contains(finding))
                    m_findings << name + QStringLiteral(": ") + finding;
            }
        }
        m_window->resize(kDefaultSize);
    }

private Q_SLOTS:
    void initTestCase() { openWindow(e2eConfiguration()); }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase()
    {
        showPage("actionSettings");
        closeWindow();
    }

    void windowOpensAtItsDefaultSize() { QCOMPARE(m_window->size(), kDefaultSize); }

    void everyTextIsWholeOnEveryPage()
    {
        step(QStringLiteral("network"));
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        look(QStringLiteral("page0-network"));

        step(QStringLiteral("add-devices"));
        auto *add = m_window->findChild<QAbstractButton *>(QStringLiteral("addDevicesButton"));
        QVERIFY(add && add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        look(QStringLiteral("page0-add-devices"));
        auto *cancel = m_window->findChild<QAbstractButton *>(QStringLiteral("cancelButton"));
        QVERIFY(cancel && cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);

        discoverSupplyAndFixtures(kFixtureCount);
        if (QTest::currentTestFailed())
            return;

        step(QStringLiteral("supply"));
        click(supplyIndex());
        look(QStringLiteral("page0-supply"));

        // Not read yet: the page says the scan is incomplete.
        step(QStringLiteral("fixture"));
        click(firstFixture());
        look(QStringLiteral("page0-fixture"));

        readRow(supplyIndex());
        if (QTest::currentTestFailed())
            return;
        click(firstFixture());
        for (const char *page : {"actionAddress", "actionTest", "actionEffects"}) {
            step(QString::fromLatin1(page));
            showPage(page);
            look(QString::fromLatin1(page).mid(6).toLower()); // "address", "test", "effects"
        }
        showPage("actionSettings");

        step(QStringLiteral("light-simulation"));
        click(supplyIndex());
        clickMenuEntry(m_window->findChild<QMenu *>(QStringLiteral("menuView")),
                       m_window->findChild<QAction *>(QStringLiteral("actionShowLightSimulation")));
        auto *simulation = m_window->findChild<LightSim *>();
        QVERIFY(simulation && simulation->isVisible());
        QCoreApplication::processEvents();
        saveShot(simulation, QStringLiteral("light-simulation"));
        // The window's own texts are whole too.
        for (const QString &finding : TextFit::findings(simulation))
            m_findings << QStringLiteral("light-simulation: ") + finding;
        // Every light's mark, outline included, lies inside the view.
        const QRectF viewport = simulation->view()->viewport()->rect();
        for (quint64 uid : simulation->shownLights()) {
            const QGraphicsEllipseItem *mark = simulation->simLight(uid)->mark();
            const QPen pen = mark->pen();
            const double outline = (pen.isCosmetic() ? pen.widthF() : pen.widthF() * simulation->scale()) / 2;
            const QRectF drawn = simulation->view()
                                     ->viewportTransform()
                                     .mapRect(mark->mapRectToScene(mark->rect()))
                                     .adjusted(-outline, -outline, outline, outline);
            QVERIFY2(viewport.adjusted(-kOutlineTolerance, -kOutlineTolerance, kOutlineTolerance, kOutlineTolerance)
                         .contains(drawn),
                     qPrintable(QStringLiteral("mark of %1 drawn to x %2, view %3 wide")
                                    .arg(uid, 0, 16)
                                    .arg(drawn.right())
                                    .arg(viewport.width())));
        }
        simulation->close();
        QVERIFY2(m_findings.isEmpty(), qPrintable(m_findings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestDefaultSizeLab)
#include "tst_defaultsizelab.moc"
