// The light simulation window, headless: marks built from a real map model,
// recoloured on every fifth frame, the selection rules, lights deleted while
// the window is open, and zoom by its buttons and Ctrl and the wheel.
#include "datasupply.h"
#include "dictionaryresources.h"
#include "light.h"
#include "lightsim.h"
#include "mapmodel.h"
#include "simlight.h"
#include "swatchhelpers.h"

#include "devicetreetestdata.h"
#include "screenshot.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QDataStream>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QTemporaryDir>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

#include <sys/stat.h>

using namespace DeviceTreeTestData;

namespace {

// Tests LightSim, the dialog that draws one mark in a QGraphicsScene for each selected light,
// against a MapModel that init rebuilds and cleanup frees for every test. The model holds two
// supplies, the first with two ports, and four placed lights. The selection goes in through
// handleSelectedDevicesChanged as lights, supply ports and network interfaces. updateLights is
// stepped by hand through frames to check when marks take the lights' colours, and
// SimLight::simulatedColor is called directly to check how a light's colours become the colour
// drawn. Other tests load map files with background images or extreme positions, delete lights,
// supplies or the whole model under an open window, and drive the zoom through buttons, zoomIn,
// zoomFit and Ctrl with the wheel.
constexpr quint64 kSupply = 0x00120001;
constexpr quint64 kOtherSupply = 0x00120002;
// The interface given to the second supply; the network selection row passes this string and gets
// only kFourth.
const QString kOtherInterface = QStringLiteral("10.0.1.1");
constexpr quint64 kFirst = 0x00310001;
constexpr quint64 kSecond = 0x00310002;
constexpr quint64 kThird = 0x00310003;
constexpr quint64 kFourth = 0x00310004;
constexpr quint64 kFar = 0x00310007;
// One wheel notch in QWheelEvent angle units of an eighth of a degree; ctrlWheelZooms shows each
// notch moving the scale by 0.1.
constexpr int kWheelNotch = 120;
// The display colour of a single-colour-channel light: "D…-F.0001".
const QString kOneChannelInfo = QStringLiteral("D.0020-P.0101-F.0001");
// noFamilyLightsHidden shows that a light carrying this Device Info is left out when its supply is
// selected.
const QString kNoFamilyInfo = QStringLiteral("D.0020-P.0101-F.0000");

using PortList = QList<std::pair<quint64, int>>;

// Lets the uids of shownLights be compared regardless of order; duplicates collapse.
QSet<quint64> toSet(const QList<quint64> &list)
{
    return {list.cbegin(), list.cend()};
}

// Reads the whole position, edits x and y and writes it back, so its other fields keep their
// values; marksAtTheirPositions shows this moves the mark of an open window.
void place(Light *light, double x, double y)
{
    LightPosition position = light->getPosition();
    position.x = x;
    position.y = y;
    light->setPosition(position);
}

// The colour the effects leave in a light for one frame.
void paint(Light *light, const QColor &color)
{
    // After resetFrame and one mix at weight 1, the display colour equals the given colour, as
    // simulatedColour checks through getDisplayColor.
    light->resetFrame();
    light->mixDisplayColor(color, 1);
}

QColor markColor(LightSim &sim, quint64 uid)
{
    SimLight *shown = sim.simLight(uid);
    // Gives an invalid QColor when the light has no mark, so a comparison fails instead of
    // dereferencing null.
    return shown ? shown->mark()->brush().color() : QColor();
}

void frames(LightSim &sim, int count)
{
    // Each updateLights call is one frame of the recolour cycle.
    for (int i = 0; i < count; ++i)
        sim.updateLights();
}

// The CRC-32 of a PNG chunk's type and data.
quint32 pngCrc(const QByteArray &bytes)
{
    // Bitwise CRC-32 with the reflected polynomial: it starts from all ones and inverts the
    // result, as PNG requires for each chunk's type and data.
    constexpr quint32 kPolynomial = 0xEDB88320u;
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1u) ? kPolynomial : 0u);
    }
    return ~crc;
}

// A PNG that announces a greyscale image of the given size and holds no
// pixels: the decoder must refuse it before it allocates.
bool writeOversizedPng(const QString &path, quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QDataStream out(&png, QIODevice::Append);
    // Each chunk is the data length as a 32-bit big-endian value (QDataStream's default order),
    // the four type bytes, the data, then the CRC of type plus data.
    const auto chunk = [&out](const QByteArray &type, const QByteArray &data) {
        out << quint32(data.size());
        out.writeRawData(type.constData(), int(type.size()));
        out.writeRawData(data.constData(), int(data.size()));
        out << pngCrc(type + data);
    };
    QByteArray header;
    QDataStream fields(&header, QIODevice::WriteOnly);
    // IHDR fields: 32-bit width and height, bit depth 8, colour type 0 (greyscale), then
    // compression, filter and interlace methods, all 0.
    fields << width << height << quint8(8) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    chunk("IHDR", header);
    // One filter byte of pixel data (qCompress puts a 4-byte length first).
    chunk("IDAT", qCompress(QByteArray(1, 0)).mid(4));
    chunk("IEND", {});
    QFile file(path);
    // Success requires the whole buffer to be written.
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

void wheel(QWidget *target, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at = QPointF(target->rect().center());
    // Only a vertical angle delta is sent, with an empty pixel delta; sendEvent bypasses the
    // window system, so this also works before the window is shown.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The area of the view the fit fills: its visible region inside its frame.
QRect fitArea(LightSim &sim)
{
    const int frame = sim.view()->frameWidth();
    // Takes frameWidth off every side of the visible bounding rectangle; the tests divide this
    // area's height and width by the scene's and keep the smaller ratio to predict the fitted
    // scale.
    return sim.view()->visibleRegion().boundingRect().marginsRemoved(QMargins(frame, frame, frame, frame));
}

} // namespace

class TestLightSim : public QObject
{
    Q_OBJECT

private:
    // modelGoneFirst resets this early while a window still refers to it.
    std::unique_ptr<MapModel> m_model;

    // A window as the main window opens it: not modal, deleted on close.
    LightSim *openWindow() { return new LightSim(m_model.get(), nullptr, QStringLiteral("Light Simulation"), false); }

    Light *light(quint64 uid) const { return m_model->getLight(uid); }

    // Opens a map file of the given text in the model, as loading a map does.
    bool loadMap(const QString &text)
    {
        // The directory and the map file are removed when this returns, so openMap must read the
        // file here; image files named in the map live in each test's own directory.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("map.xml")));
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return false;
        // Closed before openMap so the text is flushed to disk.
        file.close();
        return m_model->openMap(file.fileName(), NetworkInfo());
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    void init()
    {
        m_model = std::make_unique<MapModel>();
        DataSupply *supply = addSupply(*m_model, {kSupply, QStringLiteral("Hall"), QStringLiteral("10.0.0.20")});
        QVERIFY(supply);
        // Two ports, so port index 1 holds only kThird in the selection rows.
        supply->setPortCount(2);
        QVERIFY(addSupply(*m_model, {kOtherSupply, QStringLiteral("Foyer"), QStringLiteral("10.0.1.20"),
                                     QStringLiteral("eth1"), kOtherInterface}));
        QVERIFY(addLight(*m_model, {kFirst, kSupply, 0, 0, QStringLiteral("Cove"), kFirst}));
        QVERIFY(addLight(*m_model, {kSecond, kSupply, 0, 3, QStringLiteral("Wash"), kSecond}));
        QVERIFY(addLight(*m_model, {kThird, kSupply, 1, 0, QStringLiteral("Beam"), kThird}));
        QVERIFY(addLight(*m_model, {kFourth, kOtherSupply, 0, 0, QStringLiteral("Spot"), kFourth}));
        // The three lights on kSupply span from (0, 0) to (400, 300), which with room for a mark
        // gives the 420 x 320 scene the tests expect.
        place(light(kFirst), 0, 0);
        place(light(kSecond), 400, 120);
        place(light(kThird), 150, 300);
        place(light(kFourth), 60, 60);
    }

    void cleanup() { m_model.reset(); }

    void form()
    {
        QPointer<LightSim> sim = openWindow();
        QCOMPARE(sim->objectName(), QStringLiteral("LightSim"));
        QCOMPARE(sim->windowTitle(), QStringLiteral("Light Simulation"));
        QVERIFY(sim->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!sim->isModal());
        QCOMPARE(sim->size(), QSize(302, 308));
        QVERIFY(!sim->isSizeGripEnabled());
        auto *frame = sim->findChild<QFrame *>(QStringLiteral("m_simFrame"));
        QVERIFY(frame);
        QCOMPARE(frame->minimumSize(), QSize(300, 300));
        QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
        QCOMPARE(sim->scale(), 1.0);
        sim->show();
        QVERIFY(QTest::qWaitForWindowExposed(sim));
        // The zoom buttons float over the lower right corner of the view.
        const QRect area = frame->geometry();
        QCOMPARE(sim->zoomInButton()->text(), QStringLiteral("+"));
        QCOMPARE(sim->zoomOutButton()->text(), QStringLiteral("-"));
        // Zoom in sits 34 pixels in from the frame's right and bottom edges and zoom out 24
        // further left, both 24 square; after the resize the same offsets hold, so the buttons
        // follow the frame.
        QCOMPARE(sim->zoomInButton()->geometry(),
                 QRect(area.right() - 34, area.bottom() - 34, 24, 24));
        QCOMPARE(sim->zoomOutButton()->geometry(),
                 QRect(area.right() - 58, area.bottom() - 34, 24, 24));
        QVERIFY(sim->zoomInButton()->autoRepeat());
        QCOMPARE(sim->zoomOutButton()->styleSheet(), QStringLiteral("QToolButton { border: 1px solid black;}"));
        sim->resize(500, 400);
        QCOMPARE(sim->zoomInButton()->geometry().topLeft(),
                 QPoint(frame->geometry().right() - 34, frame->geometry().bottom() - 34));
        // Hiding closes the window for good: it tells so and deletes itself.
        QSignalSpy state(sim.data(), &LightSim::simStateChanged);
        QSignalSpy finished(sim.data(), &QDialog::finished);
        // close emits simStateChanged(false) and finished once each; with WA_DeleteOnClose the
        // deletion comes later, and QTRY_VERIFY waits for it through the QPointer.
        sim->close();
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.first().first().toBool(), false);
        QCOMPARE(finished.count(), 1);
        QTRY_VERIFY(!sim);
    }

    void marksAtTheirPositions()
    {
        std::unique_ptr<LightSim> sim(openWindow());
        sim->handleSelectedDevicesChanged({kFirst, kSecond, kThird}, {}, {});
        QCOMPARE(toSet(sim->shownLights()), QSet<quint64>({kFirst, kSecond, kThird}));
        QGraphicsEllipseItem *mark = sim->simLight(kFirst)->mark();
        QCOMPARE(mark->rect(), QRectF(0, 0, 10, 10));
        // The 10 x 10 mark is placed 10 units right of and below its light, so the light at (400,
        // 120) has its mark from x = 410 to 420, the scene's right edge.
        QCOMPARE(mark->pos(), QPointF(10, 10));
        QCOMPARE(mark->scene(), sim->scene());
        // A new mark is black until the first recolour frame.
        QCOMPARE(mark->brush().color(), QColor(Qt::black));
        QCOMPARE(mark->pen().color(), QColor(Qt::black));
        // No image: the farthest light (400, 300) and room for its mark.
        QCOMPARE(sim->scene()->sceneRect(), QRectF(0, 0, 420, 320));
        // A light that moves takes its mark along.
        place(light(kSecond), 250, 40);
        // (250, 40) plus 10 gives (260, 50), with no further selection call.
        QCOMPARE(sim->simLight(kSecond)->mark()->pos(), QPointF(260, 50));
        // The extents only grow.
        sim->handleSelectedDevicesChanged({kFirst}, {}, {});
        QCOMPARE(sim->scene()->sceneRect(), QRectF(0, 0, 420, 320));
    }

    // The map's background image sizes the scene and lies under the marks,
    // unless its file name ends in "jpg" (it then only sizes the scene).
    void backgroundImage_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("png") << QStringLiteral("plan.png") << true;
        QTest::newRow("jpg") << QStringLiteral("plan.jpg") << false;
        QTest::newRow("no suffix") << QStringLiteral("plan") << false;
    }

    void backgroundImage()
    {
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QImage plan(600, 500, QImage::Format_RGB32);
        plan.fill(QColor(230, 230, 200));
        // Always saved as PNG whatever the name, so only the file name's ending decides whether
        // the image is drawn.
        QVERIFY(plan.save(path, "PNG"));
        QVERIFY(loadMap(QStringLiteral("<map><imagefile>%1</imagefile></map>").arg(path)));
        QCOMPARE(m_model->getImageFile(), path);
        std::unique_ptr<LightSim> sim(openWindow());
        // The image sets 600 x 500 before any light is selected, and lights inside it leave that
        // size alone.
        QCOMPARE(sim->scene()->sceneRect(), QRectF(0, 0, 600, 500));
        sim->handleSelectedDevicesChanged({kFirst, kSecond, kThird}, {}, {});
        QCOMPARE(sim->scene()->sceneRect(), QRectF(0, 0, 600, 500));
        int pictures = 0;
        for (QGraphicsItem *item : sim->scene()->items()) {
            if (auto *picture = qgraphicsitem_cast<QGraphicsPixmapItem *>(item)) {
                ++pictures;
                QCOMPARE(picture->pixmap().size(), QSize(600, 500));
                // The picture lies below the marks, so they are drawn over it.
                QVERIFY(picture->zValue() < sim->simLight(kFirst)->mark()->zValue());
            }
        }
        QFETCH(bool, drawn);
        QCOMPARE(pictures, drawn ? 1 : 0);
        // A light past the image's right edge widens the scene.
        place(light(kFourth), 700, 20);
        sim->handleSelectedDevicesChanged({kFirst, kFourth}, {}, {});
        // The light at (700, 20) reaches 700 + 20 = 720 across, while the height stays at the
        // image's 500.
        QCOMPARE(sim->scene()->sceneRect(), QRectF(0, 0, 720, 500));
    }

    // The image file is named by the map: a file that cannot be read as an
    // image, or is no plain file at all (a pipe would block the read for
    // ever), leaves the scene sized by the lights alone.
    void unreadableImage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("corrupt") << QStringLiteral("corrupt");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("pipe") << QStringLiteral("pipe");
        QTest::newRow("over the size limit") << QStringLiteral("huge");
    }

    void unreadableImage()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const bool huge = kind == QStringLiteral("huge");
        const QString path = dir.filePath(QStringLiteral("plan.png"));
        if (kind == QStringLiteral("corrupt")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A valid signature followed by junk, so the file looks like a PNG by name and header
            // but does not decode.
            file.write(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(500, 'x'));
        } else if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("plan.png")));
        } else if (kind == QStringLiteral("pipe")) {
            // The test fails if the named pipe cannot be made.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (huge) {
            QVERIFY(writeOversizedPng(path, 40000, 40000));
            // QImageReader reports the size from the header alone, so the file is read as a PNG
            // even though it holds one byte of pixel data.
            QCOMPARE(QImageReader(path).size(), QSize(40000, 40000));
        }
        QVERIFY(loadMap(QStringLiteral("<map><imagefile>%1</imagefile></map>").arg(path)));
        std::unique_ptr<LightSim> sim(openWindow());
        sim->handleSelectedDevicesChanged({kFirst, kSecond, kThird}, {}, {});
        QCOMPARE(sim->scene()->sceneRect(), QRectF(0, 0, 420, 320));
        // Three marks and no picture: the scene is sized by the lights alone.
        QCOMPARE(sim->scene()->items().size(), 3);
    }

    void selection_data()
    {
        QTest::addColumn<QList<quint64>>("lights");
        QTest::addColumn<PortList>("ports");
        QTest::addColumn<QStringList>("networks");
        QTest::addColumn<QList<quint64>>("shown");
        const QList<quint64> none;
        const QList<std::pair<quint64, int>> noPorts;
        // Lights selected by uid are shown whatever supply or port they are on.
        QTest::newRow("lights") << QList<quint64>{kFirst, kFourth} << noPorts << QStringList() << QList<quint64>{kFirst, kFourth};
        // Port -1 stands for the whole supply: the lights of both ports.
        QTest::newRow("whole supply is every port")
            << none << QList<std::pair<quint64, int>>{{kSupply, -1}} << QStringList()
            << QList<quint64>{kFirst, kSecond, kThird};
        // init put kFirst and kSecond on index 0 and kThird on index 1.
        QTest::newRow("port index 0 is port 1")
            << none << QList<std::pair<quint64, int>>{{kSupply, 0}} << QStringList() << QList<quint64>{kFirst, kSecond};
        QTest::newRow("port index 1 is port 2")
            << none << QList<std::pair<quint64, int>>{{kSupply, 1}} << QStringList() << QList<quint64>{kThird};
        QTest::newRow("network") << none << noPorts << QStringList{kOtherInterface} << QList<quint64>{kFourth};
        // Unknown uids of every kind add nothing to the selection.
        QTest::newRow("unknown uids") << QList<quint64>{0x999} << QList<std::pair<quint64, int>>{{0x998, -1}}
                                      << QStringList{QStringLiteral("10.9.9.9")} << none;
    }

    void selection()
    {
        QFETCH(QList<quint64>, lights);
        QFETCH(PortList, ports);
        QFETCH(QStringList, networks);
        QFETCH(QList<quint64>, shown);
        std::unique_ptr<LightSim> sim(openWindow());
        sim->handleSelectedDevicesChanged(lights, ports, networks);
        QCOMPARE(toSet(sim->shownLights()), toSet(shown));
        // One scene item per shown light; without a map image nothing else is added.
        QCOMPARE(sim->scene()->items().size(), shown.size());
    }

    void noFamilyLightsHidden()
    {
        light(kSecond)->setProperty(QStringLiteral("Device Info"), kNoFamilyInfo);
        std::unique_ptr<LightSim> sim(openWindow());
        // Selecting the whole supply would give all three of its lights; the one with
        // kNoFamilyInfo is dropped.
        sim->handleSelectedDevicesChanged({}, {{kSupply, -1}}, {});
        QCOMPARE(toSet(sim->shownLights()), QSet<quint64>({kFirst, kThird}));
    }

    void reselectKeepsMarks()
    {
        std::unique_ptr<LightSim> sim(openWindow());
        sim->handleSelectedDevicesChanged({kFirst, kSecond}, {}, {});
        SimLight *first = sim->simLight(kFirst);
        sim->handleSelectedDevicesChanged({kFirst, kSecond}, {}, {});
        // Reselecting the same lights reuses the SimLight rather than rebuilding it; narrowing the
        // selection keeps the remaining mark and removes the other from the scene.
        QCOMPARE(sim->simLight(kFirst), first);
        sim->handleSelectedDevicesChanged({kFirst}, {}, {});
        QCOMPARE(sim->shownLights(), QList<quint64>{kFirst});
        QCOMPARE(sim->simLight(kFirst), first);
        QCOMPARE(sim->scene()->items().size(), 1);
    }

    // The constructor's own call is frame 1 and the selection's frame 2: the
    // marks take the lights' colours on frames 5 and 10 only.
    void recolourOnEveryFifthFrame()
    {
        std::unique_ptr<LightSim> sim(openWindow());
        sim->handleSelectedDevicesChanged({kFirst}, {}, {});
        paint(light(kFirst), QColor(200, 10, 20));
        // These are frames 3 and 4, so the mark stays black; the next call is frame 5.
        frames(*sim, 2);
        QCOMPARE(markColor(*sim, kFirst), QColor(Qt::black));
        frames(*sim, 1);
        QCOMPARE(markColor(*sim, kFirst), QColor(200, 10, 20));
        paint(light(kFirst), QColor(0, 40, 90));
        // Frames 6 to 9 keep the old colour; frame 10 takes the new one.
        frames(*sim, 4);
        QCOMPARE(markColor(*sim, kFirst), QColor(200, 10, 20));
        frames(*sim, 1);
        QCOMPARE(markColor(*sim, kFirst), QColor(0, 40, 90));
        // A shorter refresh count starts counting again.
        sim->setRefreshCount(0);
        paint(light(kFirst), QColor(5, 6, 7));
        frames(*sim, 1);
        QCOMPARE(markColor(*sim, kFirst), QColor(0, 40, 90));
        frames(*sim, 1);
        QCOMPARE(markColor(*sim, kFirst), QColor(5, 6, 7));
    }

    void simulatedColour_data()
    {
        QTest::addColumn<QString>("deviceInfo");
        QTest::addColumn<int>("ioMode");
        QTest::addColumn<int>("profile");
        QTest::addColumn<QColor>("display");
        QTest::addColumn<QColor>("drawn");
        const QString three = QStringLiteral("D.0020-P.0101-F.0003");
        // With one colour channel the colour is drawn as a grey: pure red gives 87, green 127 and
        // blue 39.
        QTest::newRow("one channel red is grey 87") << kOneChannelInfo << 0 << 0 << QColor(255, 0, 0) << QColor(87, 87, 87);
        QTest::newRow("one channel green is grey 127")
            << kOneChannelInfo << 0 << 0 << QColor(0, 255, 0) << QColor(127, 127, 127);
        QTest::newRow("one channel blue is grey 39")
            << kOneChannelInfo << 0 << 0 << QColor(0, 0, 255) << QColor(39, 39, 39);
        QTest::newRow("three channels keep the colour") << three << 0 << 0 << QColor(255, 0, 0) << QColor(255, 0, 0);
        // Half the green lifts red and blue: (16*127 + 5*255 + 11*255) / 32.
        QTest::newRow("mode 16 white") << three << 16 << 0 << QColor(255, 255, 255) << QColor(191, 191, 191);
        // Mode 20 gives the same greys as a single channel.
        QTest::newRow("mode 20 red") << three << 20 << 0 << QColor(255, 0, 0) << QColor(87, 87, 87);
        QTest::newRow("mode 20 green") << three << 20 << 0 << QColor(0, 255, 0) << QColor(127, 127, 127);
        // Profile 26 turns green into the single-channel grey; profile 25 leaves it green.
        QTest::newRow("profile 26 is grey") << three << 0 << 26 << QColor(0, 255, 0) << QColor(127, 127, 127);
        QTest::newRow("profile 25 keeps the colour") << three << 0 << 25 << QColor(0, 255, 0) << QColor(0, 255, 0);
    }

    void simulatedColour()
    {
        QFETCH(QString, deviceInfo);
        QFETCH(int, ioMode);
        QFETCH(int, profile);
        QFETCH(QColor, display);
        Light *shown = light(kFirst);
        shown->setProperty(QStringLiteral("Device Info"), deviceInfo);
        shown->setTonalockIoMode(ioMode);
        shown->setTonalockProfileId(profile);
        std::unique_ptr<LightSim> sim(openWindow());
        sim->handleSelectedDevicesChanged({kFirst}, {}, {});
        paint(shown, display);
        QCOMPARE(shown->getDisplayColor(), display);
        // With the two frames counted at construction and selection, three more reach frame 5, the
        // first recolour.
        frames(*sim, 3);
        QTEST(markColor(*sim, kFirst), "drawn");
        QCOMPARE(sim->simLight(kFirst)->mark()->brush().style(), Qt::SolidPattern);
    }

    // The model's lights carry no Yxy output colour yet; the rule is checked
    // on the colours themselves.
    void yxyOutputKeepsTheDisplayColour_data()
    {
        QTest::addColumn<int>("ioMode");
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("chemistry");
        QTest::addColumn<QColor>("rgbDrawn");
        QTest::newRow("mode 16") << 16 << 0 << 0 << QColor(87, 87, 87);
        QTest::newRow("profile 26") << 0 << 26 << 0 << QColor(87, 87, 87);
        QTest::newRow("chemistry 15") << 0 << 0 << 15 << QColor(87, 87, 87);
        QTest::newRow("plain") << 0 << 0 << 0 << QColor(255, 0, 0);
    }

    void yxyOutputKeepsTheDisplayColour()
    {
        QFETCH(int, ioMode);
        QFETCH(int, profile);
        QFETCH(int, chemistry);
        const SimLight::Calibration calibration{3, ioMode, profile, chemistry};
        const QColor red(255, 0, 0);
        // With an xyY output colour the display colour is drawn unchanged, even under settings
        // that grey an RGB output; with RGB output, mode 16, profile 26 and chemistry 15 each turn
        // red into grey 87.
        QCOMPARE(SimLight::simulatedColor(red, ZVColor::fromxyY(0.3, 0.3, 1.0), calibration), red);
        QTEST(SimLight::simulatedColor(red, ZVColor::fromRgb(255, 0, 0), calibration), "rgbDrawn");
        // A single colour channel is grey whatever the output colour.
        const SimLight::Calibration single{1, ioMode, profile, chemistry};
        // With a single colour channel even the xyY case is grey.
        QCOMPARE(SimLight::simulatedColor(red, ZVColor::fromxyY(0.3, 0.3, 1.0), single), QColor(87, 87, 87));
    }

    void outputColourWithoutDisplayColour()
    {
        const ZVColor output = ZVColor::fromRgb(10, 200, 30);
        // Without a display colour the output colour's swatch is drawn; with neither colour the
        // result is invalid.
        QCOMPARE(SimLight::simulatedColor(QColor(), output, {}), swatchColor(output));
        QCOMPARE(SimLight::simulatedColor(QColor(), ZVColor(), {}), QColor());
        // A light no effect has written has no display colour: its output
        // colour is drawn as its swatch.
        auto *bare = new Light();
        bare->setUid(0x00310009);
        bare->setDataSupplyUid(kSupply);
        QVERIFY(m_model->addLight(bare));
        // The light is registered with both the model and the supply's own list.
        m_model->getDataSupply(kSupply)->addLight(bare->getUid());
        bare->updateChannelLayout();
        bare->mixColor(output, 1);
        QVERIFY(!bare->isDisplayColorValid());
        QVERIFY(bare->isColorValid());
        QCOMPARE(SimLight::simulatedColor(*bare), swatchColor(bare->getColor()));
    }

    // A light deleted while the window is open loses its mark before it is
    // freed; the frames that follow touch only what is left (ASan checks).
    // A light outside the universe gets no data from any frame: it is drawn
    // dark, whatever the effect mixed into it; one inside shows the colour.
    void lightOutsideTheUniverseIsDrawnDark_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QColor>("drawn");
        QTest::newRow("inside") << "2" << QColor(255, 0, 0);
        QTest::newRow("no address") << "0" << QColor(Qt::black);
        QTest::newRow("past 512") << "65536" << QColor(Qt::black);
    }

    void lightOutsideTheUniverseIsDrawnDark()
    {
        QFETCH(QString, address);
        Light light;
        light.setSerialNumber(0x000D0001);
        light.setProperty(QStringLiteral("DMX Address"), address);
        light.updateChannelLayout();
        // Both output and display colours are mixed, so only the address decides: 2 is inside the
        // universe, while 0 and 65536 are not.
        light.mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        light.mixDisplayColor(QColor(255, 0, 0), 1);
        QTEST(SimLight::simulatedColor(light), "drawn");
    }

    // A light on a supply whose frames leave its port out (a network supply
    // of protocol version 0), or carry it only in requests no device receives
    // (broadcast, sACN, Art-Net), gets no data: it is drawn dark too. USB and
    // the known versions of unicast send it.
    void lightOnASupplyThatSendsNothingIsDrawnDark_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("portType");
        QTest::addColumn<QColor>("drawn");
        const int unicast = ModelConstants::kModeVyrexUnicast;
        const int plain = ModelConstants::kPortTypeDefault;
        QTest::newRow("network, version 0") << unicast << 0 << plain << QColor(Qt::black);
        QTest::newRow("network, version 0, sACN port")
            << unicast << 0 << int(ModelConstants::kPortTypeSacn) << QColor(Qt::black);
        QTest::newRow("network, version 0, Art-Net port")
            << unicast << 0 << int(ModelConstants::kPortTypeArtNet) << QColor(Qt::black);
        const int broadcast = ModelConstants::kModeVyrexBroadcast;
        QTest::newRow("broadcast, version 1") << broadcast << 1 << plain << QColor(Qt::black);
        QTest::newRow("broadcast, version 2") << broadcast << 2 << plain << QColor(Qt::black);
        QTest::newRow("network, version 1") << unicast << 1 << plain << QColor(255, 0, 0);
        QTest::newRow("network, version 2") << unicast << 2 << plain << QColor(255, 0, 0);
        QTest::newRow("network, version 3") << unicast << 3 << plain << QColor(255, 0, 0);
        QTest::newRow("USB, version 0") << ModelConstants::kModeUsb << 0 << plain << QColor(255, 0, 0);
    }

    void lightOnASupplyThatSendsNothingIsDrawnDark()
    {
        QFETCH(int, mode);
        QFETCH(int, version);
        QFETCH(int, portType);
        MapModel model;
        auto *supply = new DataSupply(mode);
        supply->setUid(kSupply);
        supply->setSerialNumber(kSupply);
        supply->setPortCount(1);
        supply->setVersion(quint16(version));
        // One port, whose type and the supply's version come from the row; the light sits on port
        // 0 at address 2, so only the supply decides the colour.
        supply->setPortType(0, quint8(portType));
        QVERIFY(model.addDataSupply(supply));
        auto *light = new Light();
        light->setUid(kFirst);
        light->setSerialNumber(0x000D0001);
        light->setDataSupplyUid(kSupply);
        light->setPortNumber(0);
        light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("2"));
        light->updateChannelLayout();
        QVERIFY(model.addLight(light));
        supply->addLight(kFirst);
        light->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        light->mixDisplayColor(QColor(255, 0, 0), 1);
        QTEST(SimLight::simulatedColor(*light), "drawn");
    }

    // A light of the map whose supply is gone (deleted without its lights)
    // is written by no frame: it is drawn dark, with its reason.
    void lightWhoseSupplyIsGoneIsDrawnDark()
    {
        MapModel model;
        auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
        supply->setUid(kSupply);
        supply->setSerialNumber(kSupply);
        supply->setVersion(2);
        QVERIFY(model.addDataSupply(supply));
        auto *light = new Light();
        light->setUid(kFirst);
        light->setSerialNumber(0x000D0001);
        light->setDataSupplyUid(kSupply);
        light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("2"));
        light->updateChannelLayout();
        QVERIFY(model.addLight(light));
        supply->addLight(kFirst);
        light->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        light->mixDisplayColor(QColor(255, 0, 0), 1);
        // Red before the supply goes, so the later black comes from the deletion alone.
        QCOMPARE(SimLight::simulatedColor(*light), QColor(255, 0, 0));
        // With false the light stays in the model, as getLight confirms, while darkReason records
        // that nothing sends to it.
        model.deleteDataSupply(kSupply, false);
        QCOMPARE(model.getLight(kFirst), light);
        QCOMPARE(light->darkReason(), Light::DarkReason::SupplySendsNothing);
        QCOMPARE(SimLight::simulatedColor(*light), QColor(Qt::black));
    }

    void deletedLightDropsItsMark()
    {
        std::unique_ptr<LightSim> sim(openWindow());
        sim->handleSelectedDevicesChanged({}, {{kSupply, -1}}, {});
        QCOMPARE(sim->shownLights().size(), 3);
        // Deleting the light in the model removes its mark at once, before any frame runs.
        m_model->deleteLight(kSecond);
        QCOMPARE(toSet(sim->shownLights()), QSet<quint64>({kFirst, kThird}));
        QCOMPARE(sim->scene()->items().size(), 2);
        paint(light(kFirst), QColor(9, 9, 9));
        // Ten frames include two recolours and touch only the remaining marks.
        frames(*sim, 10);
        QCOMPARE(markColor(*sim, kFirst), QColor(9, 9, 9));
    }

    // A map load that frees a supply moves the model's structure on: the
    // selection is looked up again before the marks are used.
    void freedSupplyRebuildsTheMarks()
    {
        std::unique_ptr<LightSim> sim(openWindow());
        // kFourth by uid plus port index 0 of kSupply gives kFirst, kSecond and kFourth.
        sim->handleSelectedDevicesChanged({kFourth}, {{kSupply, 0}}, {});
        QCOMPARE(toSet(sim->shownLights()), QSet<quint64>({kFirst, kSecond, kFourth}));
        // With false, kFirst stays in the model, yet the next frame drops the marks selected
        // through the deleted supply and keeps kFourth, which was chosen by uid.
        m_model->deleteDataSupply(kSupply, false);
        QVERIFY(light(kFirst));
        frames(*sim, 1);
        QCOMPARE(sim->shownLights(), QList<quint64>{kFourth});
        QCOMPARE(sim->scene()->items().size(), 1);
        // The same with the lights freed too.
        sim->handleSelectedDevicesChanged({}, {{kOtherSupply, -1}}, {});
        // With true the supply's lights go too; the selection empties without a frame, and later
        // frames and a new selection still work.
        m_model->deleteDataSupply(kOtherSupply, true);
        QVERIFY(sim->shownLights().isEmpty());
        frames(*sim, 10);
        sim->handleSelectedDevicesChanged({kFirst}, {}, {});
        QCOMPARE(sim->shownLights(), QList<quint64>{kFirst});
    }

    void modelGoneFirst()
    {
        std::unique_ptr<LightSim> sim(openWindow());
        sim->handleSelectedDevicesChanged({kFirst, kSecond}, {}, {});
        // The window still refers to the freed model; later frames do nothing, and a new selection
        // finds no lights.
        m_model.reset();
        frames(*sim, 10);
        sim->handleSelectedDevicesChanged({kFirst}, {}, {});
        QVERIFY(sim->shownLights().isEmpty());
    }

    // Positions come from the map file: one far out of range, or infinite,
    // leaves a scene of a size the view can show (it overflowed the whole
    // units before and gave a scene of negative width).
    void outlandishPositions_data()
    {
        QTest::addColumn<QString>("x");
        QTest::newRow("huge") << QStringLiteral("1e300");
        QTest::newRow("infinite") << QStringLiteral("inf");
        QTest::newRow("past int") << QStringLiteral("3e9");
    }

    void outlandishPositions()
    {
        QFETCH(QString, x);
        // The map names kFar by its uid in hex inside s, with the row's x and y 40.
        QVERIFY(loadMap(QStringLiteral("<map><l><s>%1</s><x>%2</x><y>40</y></l></map>").arg(kFar, 0, 16).arg(x)));
        Light *far = light(kFar);
        QVERIFY(far);
        // The model keeps the parsed value as it is, so 1e300, inf and 3e9 reach the window.
        QCOMPARE(far->getPosition().x, x.toDouble());
        far->setProperty(QStringLiteral("Device Info"), QStringLiteral("D.0020-P.0101-F.0003"));
        QPointer<LightSim> sim = openWindow();
        sim->handleSelectedDevicesChanged({kFirst, kFar}, {}, {});
        QCOMPARE(toSet(sim->shownLights()), QSet<quint64>({kFirst, kFar}));
        sim->show();
        QVERIFY(QTest::qWaitForWindowExposed(sim));
        // The extent stops at a million units; the fit covers it.
        QCOMPARE(sim->scene()->sceneRect(), QRectF(0, 0, 1000000, 60));
        const QRect visible = fitArea(*sim);
        // The smaller ratio, here the width's, makes the whole scene fit the view.
        QCOMPARE(sim->scale(), std::min(visible.height() / 60.0, visible.width() / 1000000.0));
        QCOMPARE(sim->view()->transform().m11(), sim->scale());
        paint(light(kFirst), QColor(40, 50, 60));
        frames(*sim, 5);
        // The far light does not stop the first light's mark from being recoloured.
        QCOMPARE(markColor(*sim, kFirst), QColor(40, 50, 60));
        delete sim;
    }

    void zoomButtons()
    {
        QPointer<LightSim> sim = openWindow();
        sim->show();
        QVERIFY(QTest::qWaitForWindowExposed(sim));
        QCOMPARE(sim->scale(), 1.0); // nothing to fit
        for (int i = 0; i < 7; ++i)
            QTest::mouseClick(sim->zoomOutButton(), Qt::LeftButton);
        // Seven clicks of 0.1 from 1.0 give 0.3.
        QCOMPARE(sim->scale(), 0.3);
        // From 0.3 one step reaches 0.2 and the next 0.1, which the following clicks keep as the
        // floor.
        const QList<double> steps = {0.2, 0.1, 0.1, 0.1};
        for (const double expected : steps) {
            QTest::mouseClick(sim->zoomOutButton(), Qt::LeftButton);
            QCOMPARE(sim->scale(), expected);
            QCOMPARE(sim->view()->transform().m11(), expected);
            QCOMPARE(sim->view()->transform().m22(), expected);
        }
        QTest::mouseClick(sim->zoomInButton(), Qt::LeftButton);
        // One zoom in from the 0.1 floor gives 0.2.
        QCOMPARE(sim->scale(), 0.2);
        for (int i = 0; i < 250; ++i)
            sim->zoomIn();
        // Steps of 0.1 from 0.2 would pass 20 long before 250 calls, so 20 is the ceiling.
        QCOMPARE(sim->scale(), 20.0);
        delete sim;
    }

    void ctrlWheelZooms()
    {
        QPointer<LightSim> sim = openWindow();
        sim->handleSelectedDevicesChanged({kFirst, kSecond, kThird}, {}, {});
        sim->resize(302, 308);
        QWidget *viewport = sim->view()->viewport();
        // Before the first show, so that no fit changes the scale.
        wheel(viewport, kWheelNotch, Qt::ControlModifier);
        // One Ctrl notch up adds 0.1 to 1.0, two down give 0.9, and without Ctrl the wheel leaves
        // the scale alone.
        QCOMPARE(sim->scale(), 1.1);
        wheel(viewport, -kWheelNotch, Qt::ControlModifier);
        wheel(viewport, -kWheelNotch, Qt::ControlModifier);
        QCOMPARE(sim->scale(), 0.9);
        wheel(viewport, kWheelNotch, Qt::NoModifier);
        QCOMPARE(sim->scale(), 0.9);
        // Over the dialog outside the view as well.
        wheel(sim, kWheelNotch, Qt::ControlModifier);
        // The dialog also takes the Ctrl wheel outside the view, bringing 0.9 back to 1.0.
        QCOMPARE(sim->scale(), 1.0);
        QCOMPARE(sim->view()->transform().m11(), 1.0);
        delete sim;
    }

    void fitOnceAtFirstShow()
    {
        QPointer<LightSim> sim = openWindow();
        place(light(kThird), 150, 300);
        sim->handleSelectedDevicesChanged({kFirst, kSecond, kThird}, {}, {});
        sim->show();
        QVERIFY(QTest::qWaitForWindowExposed(sim));
        const QRect visible = fitArea(*sim);
        QVERIFY(!visible.isEmpty());
        // Lights from (0, 0) to (400, 300): 420 x 320 units to fit.
        const double fitted = std::min(visible.height() / 320.0, visible.width() / 420.0);
        QCOMPARE(sim->scale(), fitted);
        QCOMPARE(sim->view()->transform().m11(), fitted);
        // Every mark is in sight and no scroll bar takes room from the view.
        QCoreApplication::processEvents();
        QVERIFY(!sim->view()->horizontalScrollBar()->isVisible());
        QVERIFY(!sim->view()->verticalScrollBar()->isVisible());
        for (quint64 uid : {kFirst, kSecond, kThird}) {
            const QPoint centre = sim->view()->mapFromScene(sim->simLight(uid)->mark()->sceneBoundingRect().center());
            // Each mark's centre, mapped to view coordinates, lies inside the viewport.
            QVERIFY2(sim->view()->viewport()->rect().contains(centre), qPrintable(QString::number(uid)));
        }
        sim->zoomIn();
        sim->zoomFit();
        // zoomFit after the first show leaves the zoomed-in value fitted + 0.1 in place.
        QCOMPARE(sim->scale(), fitted + 0.1);
        delete sim;
    }

    void fitWithoutLightsKeepsTheScale()
    {
        QPointer<LightSim> sim = openWindow();
        sim->zoomFit();
        // With nothing to fit, neither zoomFit nor the first show moves the scale from 1.0.
        QCOMPARE(sim->scale(), 1.0);
        sim->show();
        QVERIFY(QTest::qWaitForWindowExposed(sim));
        QCOMPARE(sim->scale(), 1.0);
        QCOMPARE(sim->view()->transform().m11(), 1.0);
        delete sim;
    }

    void screenshotWithSetColours()
    {
        const QList<QColor> colours = {QColor(255, 0, 0), QColor(0, 200, 60), QColor(30, 90, 255),
                                       QColor(255, 190, 0), QColor(160, 0, 220), QColor(0, 220, 220)};
        for (int i = 0; i < 18; ++i) {
            const quint64 uid = 0x00350000 + quint64(i);
            Light *added = addLight(*m_model, {uid, kSupply, 0, i * 3, QStringLiteral("Row"), uid});
            QVERIFY(added);
            // Six lights per row 40 apart and three rows 50 apart, starting at (20, 20).
            place(added, 20 + (i % 6) * 40, 20 + (i / 6) * 50);
            // Lights 12 to 17 get a single colour channel and are drawn grey.
            if (i >= 12)
                added->setProperty(QStringLiteral("Device Info"), kOneChannelInfo);
        }
        QPointer<LightSim> sim = openWindow();
        // Port index 0 of kSupply holds kFirst, kSecond and the 18 added lights.
        sim->handleSelectedDevicesChanged({}, {{kSupply, 0}}, {});
        for (int i = 0; i < 18; ++i)
            paint(light(0x00350000 + quint64(i)), colours[i % colours.size()]);
        paint(light(kFirst), QColor(255, 255, 255));
        paint(light(kSecond), QColor(255, 120, 0));
        sim->show();
        QVERIFY(QTest::qWaitForWindowExposed(sim));
        frames(*sim, 3);
        QCOMPARE(markColor(*sim, 0x00350000), QColor(255, 0, 0));
        // Three frames after construction and selection reach frame 5; light 12 was painted red
        // (12 % 6 = 0) and is drawn as grey 87.
        QCOMPARE(markColor(*sim, 0x00350000 + 12), QColor(87, 87, 87));
        QVERIFY(!saveShot(sim, QStringLiteral("set-colours")).isEmpty());
        delete sim;
    }
};

QTEST_MAIN(TestLightSim)
#include "tst_lightsim.moc"
