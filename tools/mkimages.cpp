// mkimages <output folder>: writes every built-in image of the desktop
// program. SVG images are written as text from the table below (a colour
// placeholder %1 gives their variants); PNG images are rendered from the
// same SVG text or drawn with QPainter. Prints nothing on success.
// mkimages --picker <output folder>: writes the colour picker's images
// (the ":/images/" resources of the colour library panel and picker).
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

// The palette for every image here: a name is put into the %1 placeholders of a shape, so one
// shape gives one variant per colour, as with the plain, grey and inverted device icons below.
const QString kInk = QStringLiteral("#3A3A3C");
const QString kInvert = QStringLiteral("#FFFFFF");
const QString kGray = QStringLiteral("#A0A0A5");
const QString kActive = QStringLiteral("#2C94F7");
const QString kOff = QStringLiteral("#8E8E93");
// Pixel sizes of the tree's PNG icons, the square splash image and the keypad button faces.
constexpr int kIconSize = 24;
constexpr int kSplashSize = 600;
constexpr int kButtonFaceSize = 64;

// Wraps shape markup in a 24 x 24 document whose viewBox matches, so all the tables' shapes use
// the same 24-unit coordinates and the written SVG files keep that size.
QString svg(const QString &body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
                          "viewBox=\"0 0 24 24\">%1</svg>\n")
        .arg(body);
}

// Shapes, each with the colour placeholder %1.
const char *kChevronUp = R"(<path d="M6 15l6-6 6 6" fill="none" stroke="%1" stroke-width="2"/>)";
const char *kChevronDown = R"(<path d="M6 9l6 6 6-6" fill="none" stroke="%1" stroke-width="2"/>)";
const char *kChevronRight = R"(<path d="M9 6l6 6-6 6" fill="none" stroke="%1" stroke-width="2"/>)";
const char *kSupply = R"(<rect x="3" y="5" width="18" height="14" rx="2" fill="none" stroke="%1" stroke-width="2"/>)"
                      R"(<circle cx="8" cy="12" r="1.5" fill="%1"/><circle cx="12" cy="12" r="1.5" fill="%1"/>)"
                      R"(<circle cx="16" cy="12" r="1.5" fill="%1"/>)";
const char *kFixture = R"(<circle cx="12" cy="12" r="5" fill="none" stroke="%1" stroke-width="2"/>)"
                       R"(<path d="M12 2v3M12 19v3M2 12h3M19 12h3" stroke="%1" stroke-width="2"/>)";
const char *kNetwork = R"(<circle cx="12" cy="5" r="2.5" fill="%1"/><circle cx="5" cy="19" r="2.5" fill="%1"/>)"
                       R"(<circle cx="19" cy="19" r="2.5" fill="%1"/>)"
                       R"(<path d="M12 7.5v5M12 12.5L5 16.5M12 12.5l7 4" stroke="%1" stroke-width="1.6"/>)";
const char *kPort = R"(<rect x="5" y="7" width="14" height="10" rx="1" fill="none" stroke="%1" stroke-width="2"/>)"
                    R"(<path d="M9 11h6" stroke="%1" stroke-width="2"/>)";
const char *kUnsaved = R"(<circle cx="12" cy="12" r="5" fill="%1"/>)";
const char *kTriangleDown = R"(<path d="M7 10h10l-5 6z" fill="%1"/>)";
// The step buttons' arrows fill most of their square: they are drawn small.
const char *kStepUp = R"(<path d="M3 17h18l-9-11z" fill="%1"/>)";
const char *kStepDown = R"(<path d="M3 7h18l-9 11z" fill="%1"/>)";
const char *kGear = R"(<circle cx="12" cy="12" r="3.5" fill="none" stroke="%1" stroke-width="2"/>)"
                    R"(<path d="M12 2v4M12 18v4M2 12h4M18 12h4M4.9 4.9l2.8 2.8M16.3 16.3l2.8 2.8)"
                    R"(M4.9 19.1l2.8-2.8M16.3 7.7l2.8-2.8" stroke="%1" stroke-width="2"/>)";
const char *kGrid = R"(<rect x="3" y="3" width="7" height="7" fill="%1"/><rect x="14" y="3" width="7" height="7" )"
                    R"(fill="%1"/><rect x="3" y="14" width="7" height="7" fill="%1"/>)"
                    R"(<rect x="14" y="14" width="7" height="7" fill="none" stroke="%1" stroke-width="2"/>)";
const char *kWave = R"(<path d="M2 12h4l3-7 6 14 3-7h4" fill="none" stroke="%1" stroke-width="2"/>)";
const char *kStar = R"(<path d="M12 2l2.9 6.5 7.1.6-5.4 4.7 1.6 7L12 17.2 5.8 20.8l1.6-7L2 9.1l7.1-.6z" )"
                    R"(fill="%1"/>)";
const char *kCross = R"(<path d="M7 7l10 10M17 7L7 17" stroke="%1" stroke-width="2"/>)";
const char *kCircleCross = R"(<circle cx="12" cy="12" r="9" fill="none" stroke="%1" stroke-width="2"/>)"
                           R"(<path d="M8.5 8.5l7 7M15.5 8.5l-7 7" stroke="%1" stroke-width="2"/>)";
const char *kSortAsc = R"(<path d="M12 4l-5 6h10zM11 10h2v10h-2z" fill="%1"/>)";
const char *kSortDesc = R"(<path d="M12 20l-5-6h10zM11 4h2v10h-2z" fill="%1"/>)";
const char *kSpinner = R"(<path d="M12 3a9 9 0 1 1-9 9" fill="none" stroke="%1" stroke-width="2.5"/>)";
const char *kUndo = R"(<path d="M9 7H4V2" fill="none" stroke="%1" stroke-width="2"/>)"
                    R"(<path d="M4.5 7A8 8 0 1 1 4 13" fill="none" stroke="%1" stroke-width="2"/>)";
const char *kAppIcon = R"(<rect x="1" y="1" width="22" height="22" rx="5" fill="#1E2430"/>)"
                       R"(<circle cx="12" cy="12" r="5" fill="none" stroke="%1" stroke-width="2"/>)"
                       R"(<path d="M12 3v3M12 18v3M3 12h3M18 12h3" stroke="%1" stroke-width="2"/>)";

// One SVG file to write: its base name, the shape with its %1 placeholders, and the colour put
// into them.
struct SvgImage
{
    const char *name;
    const char *shape;
    const QString &colour;
};

// The plain collapse, expand, spinner and task-error glyphs are not drawn
// here: they are written by hand at 16 pixels beside the activity monitor's
// other icons (ui/resources/Resources), and one resource path has one file.
const SvgImage kSvgImages[] = {
    {"collapse-invert", kChevronUp, kInvert}, {"expand-invert", kChevronDown, kInvert},
    {"expand-right", kChevronRight, kInk},  {"expand-right-invert", kChevronRight, kInvert},
    {"device-nvu", kSupply, kInk},          {"device-vantor", kFixture, kInk},
    {"dropdown", kTriangleDown, kInk},      {"dropdown_disabled", kTriangleDown, kGray},
    {"spin-up", kStepUp, kInk},             {"spin-up_disabled", kStepUp, kGray},
    {"spin-down", kStepDown, kInk},         {"spin-down_disabled", kStepDown, kGray},
    {"nav-settings", kGear, kActive},       {"nav-settings-off", kGear, kOff},
    {"nav-address", kGrid, kActive},        {"nav-address-off", kGrid, kOff},
    {"nav-test", kWave, kActive},           {"nav-test-off", kWave, kOff},
    {"nav-effects", kStar, kActive},        {"nav-effects-off", kStar, kOff},
    {"network-large", kNetwork, kInk},      {"remove", kCircleCross, kInk},
    {"searchClear", kCross, kGray},         {"sort-asc", kSortAsc, kInk},
    {"sort-desc", kSortDesc, kInk},         {"spinner-invert", kSpinner, kInvert},
    {"undo", kUndo, kInk},
};

// Device icons of the tree: plain, grey (inactive) and inverted (selected).
struct PngIcon
{
    const char *name;
    const char *shape;
};
// device-nvu and device-vantor also appear in kSvgImages, so those two shapes are written both as
// SVG and as PNG.
const PngIcon kDeviceIcons[] = {
    {"device-network", kNetwork}, {"device-nvu", kSupply}, {"device-port", kPort}, {"device-vantor", kFixture}};

// QString::arg replaces each %1 of the shape with the colour, so a shape such as kSupply, which
// uses it four times, takes one colour throughout.
QString shapeSvg(const char *shape, const QString &colour)
{
    return svg(QString::fromLatin1(shape).arg(colour));
}

// Renders 24-unit SVG text into an image of the given size.
QImage renderSized(const QString &svgText, int width, int height)
{
    // QImage memory starts uninitialised, so the transparent fill is needed wherever the shape
    // leaves pixels uncovered; without it those pixels would hold leftover data.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svgText.toUtf8());
    QPainter painter(&image);
    // render(QPainter*) draws the whole viewBox into the painter's full device, so the 24-unit
    // drawing is scaled to the image: 24 pixels for a tree icon, 64 for the application icon.
    renderer.render(&painter);
    return image;
}

QImage render(const QString &svgText, int size)
{
    return renderSized(svgText, size, size);
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    // Fails if the file cannot be opened or the write reports an error; Truncate drops any longer
    // earlier content, so rerunning over an existing folder leaves exactly the new text.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// The menu arrow beside the network panel's discover button and the address
// page's "Add to map": a downward triangle filling its 12 x 6 image, so the
// buttons show it at its own size.
constexpr int kMenuArrowWidth = 12;
constexpr int kMenuArrowHeight = 6;

QImage menuArrow()
{
    // Builds its own SVG rather than using svg(): the viewBox is 12 x 6, one unit per pixel, and
    // the path M0 0 h12 l-6 6 z runs along the whole top edge and down to the apex at (6, 6), so
    // the triangle reaches every side of the image.
    const QString text = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                        "viewBox=\"0 0 %1 %2\"><path d=\"M0 0h%1l-%3 %2z\" fill=\"%4\"/></svg>\n")
                             .arg(kMenuArrowWidth)
                             .arg(kMenuArrowHeight)
                             .arg(kMenuArrowWidth / 2)
                             .arg(kInk);
    return renderSized(text, kMenuArrowWidth, kMenuArrowHeight);
}

// A dark neutral square with the product name; the bottom 60 pixels stay
// free for the version and notice lines the program paints there.
QImage splash()
{
    // No fill is needed: the gradient covers every pixel, and RGB32 has no alpha, so the splash is
    // opaque.
    QImage image(kSplashSize, kSplashSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, kSplashSize);
    gradient.setColorAt(0, QColor(0x24, 0x2A, 0x33));
    gradient.setColorAt(1, QColor(0x12, 0x15, 0x1A));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(kActive), 6));
    // A ring centred at (300, 220) with radius 70 spans y 150 to 290, above the text box that
    // starts at y 320.
    painter.drawEllipse(QPoint(kSplashSize / 2, 220), 70, 70);
    painter.setPen(Qt::white);
    // If this family is not installed, QFont matching falls back to another one, so the lettering
    // can differ between machines.
    QFont font(QStringLiteral("DejaVu Sans"), 40, QFont::DemiBold);
    painter.setFont(font);
    painter.drawText(QRect(0, 320, kSplashSize, 80), Qt::AlignCenter, QStringLiteral("Solvane"));
    return image;
}

// A keypad button face: black (active) or grey, with its number when given.
QImage buttonFace(const QColor &colour, int number)
{
    QImage image(kButtonFaceSize, kButtonFaceSize, QImage::Format_ARGB32_Premultiplied);
    // Transparent fill so the area outside the rounded corners stays see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // The 60 x 60 face leaves a 2-pixel margin on each side of the 64-pixel image, so the
    // antialiased edge is not clipped; the corners have a 10-pixel radius.
    painter.drawRoundedRect(QRectF(2, 2, kButtonFaceSize - 4, kButtonFaceSize - 4), 10, 10);
    // Zero or a negative number gives a blank face; writeAll passes 0 for the unnumbered faces.
    if (number > 0) {
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 20, QFont::Bold));
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    }
    return image;
}

bool writeAll(const QDir &out)
{
    // ok &= keeps going after a failure, so each later image is still attempted, and the result is
    // false if any single write or save failed.
    bool ok = true;
    for (const SvgImage &image : kSvgImages)
        ok &= writeText(out.filePath(QString::fromLatin1(image.name) + QStringLiteral(".svg")),
                        shapeSvg(image.shape, image.colour));
    for (const PngIcon &icon : kDeviceIcons) {
        const QString name = QString::fromLatin1(icon.name);
        // Three renders per shape: device-port, for example, gives device-port.png,
        // device-port-gray.png and device-port-invert.png, each 24 x 24.
        ok &= render(shapeSvg(icon.shape, kInk), kIconSize).save(out.filePath(name + QStringLiteral(".png")));
        ok &= render(shapeSvg(icon.shape, kGray), kIconSize).save(out.filePath(name + QStringLiteral("-gray.png")));
        ok &= render(shapeSvg(icon.shape, kInvert), kIconSize)
                  .save(out.filePath(name + QStringLiteral("-invert.png")));
    }
    // The unsaved marker is written only in the active and inverted colours, with no grey variant.
    ok &= render(shapeSvg(kUnsaved, kActive), kIconSize).save(out.filePath(QStringLiteral("device-unsaved.png")));
    ok &= render(shapeSvg(kUnsaved, kInvert), kIconSize)
              .save(out.filePath(QStringLiteral("device-unsaved-invert.png")));
    // QImage::save picks the PNG format from the .png suffix; the arrow keeps its 12 x 6 size.
    ok &= menuArrow().save(out.filePath(QStringLiteral("dnarrow.png")));
    for (int number : {0, 1, 2, 5, 6}) {
        // Number 0 leaves the suffix empty, giving BlackButton.png and GrayButton.png, while 5
        // gives BlackButton5.png and GrayButton5.png.
        const QString suffix = number ? QString::number(number) : QString();
        ok &= buttonFace(QColor(0x1C, 0x1C, 0x1E), number)
                  .save(out.filePath(QStringLiteral("BlackButton%1.png").arg(suffix)));
        ok &= buttonFace(QColor(0x8E, 0x8E, 0x93), number)
                  .save(out.filePath(QStringLiteral("GrayButton%1.png").arg(suffix)));
    }
    ok &= splash().save(out.filePath(QStringLiteral("splash.png")));
    // The application icon is rendered at 64 x 64 and saved with an explicit "ICO" format; save
    // returns false, and so does writeAll, when Qt has no writer for that format.
    ok &= render(shapeSvg(kAppIcon, kActive), 64).save(out.filePath(QStringLiteral("Solvane.ico")), "ICO");
    return ok;
}

// ---------------------------------------------------------------- colour picker images

constexpr int kCheckerSide = 16;
// The 16-pixel tile is two by two squares of 8 pixels; 255 and 204 are the grey levels stored in
// its one-byte pixels.
constexpr int kCheckerSquare = 8;
constexpr int kCheckerLight = 255;
constexpr int kCheckerDark = 204;

// The swatch background: four 8 x 8 grey squares, white top-left and bottom-right.
QImage checkerboard()
{
    // Grayscale8 stores one byte per pixel, so scanLine(y)[x] addresses pixel (x, y) directly; the
    // loops write every pixel, so no fill is needed.
    QImage image(kCheckerSide, kCheckerSide, QImage::Format_Grayscale8);
    for (int y = 0; y < kCheckerSide; ++y) {
        for (int x = 0; x < kCheckerSide; ++x) {
            // A pixel is light when its column and row fall in the same square index: (3, 4) gives
            // 0 == 0, light; (3, 12) gives 0 != 1, dark.
            const bool light = (x / kCheckerSquare) == (y / kCheckerSquare);
            image.scanLine(y)[x] = uchar(light ? kCheckerLight : kCheckerDark);
        }
    }
    return image;
}

// A small horizontal strip: the hue circle, or warm to cool whites.
QImage strip(bool hues)
{
    // A 17 x 16 image whose strip covers only x 1 to 15 and y 2 to 13, leaving a transparent
    // border.
    QImage image(17, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The gradient runs from x 1 to x 16, spanning the strip, so its stops spread across the
    // strip's width.
    QLinearGradient gradient(1, 0, 16, 0);
    if (hues) {
        constexpr int kStops = 6;
        // Seven stops at hues 0, 60 and so on to 300, then 360 % 360 = 0, so the strip starts and
        // ends on the same hue and shows the full circle.
        for (int i = 0; i <= kStops; ++i)
            gradient.setColorAt(double(i) / kStops, QColor::fromHsv((i * 360 / kStops) % 360, 255, 255));
    } else {
        gradient.setColorAt(0, QColor(255, 147, 41));
        gradient.setColorAt(0.5, QColor(255, 244, 229));
        gradient.setColorAt(1, QColor(201, 226, 255));
    }
    painter.fillRect(QRect(1, 2, 15, 12), gradient);
    painter.setPen(QColor(kInk));
    // With a one-pixel pen, QPainter's drawRect(QRect) covers one pixel more than the given width
    // and height, so 14 x 11 traces the edge of the 15 x 12 fill.
    painter.drawRect(QRect(1, 2, 14, 11));
    return image;
}

// Five channel bars of different heights.
QImage channelBars()
{
    QImage image(17, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QColor colours[] = {QColor(230, 40, 40), QColor(40, 180, 60), QColor(40, 90, 230),
                              QColor(255, 190, 60), QColor(245, 245, 245)};
    const int heights[] = {12, 8, 10, 6, 13};
    for (int i = 0; i < 5; ++i) {
        // Bar i starts at x = 1 + 3i and is 2 wide, leaving a 1-pixel gap; its top is 15 - height,
        // so every bar ends on row 14: height 12 covers rows 3 to 14.
        const QRect bar(1 + i * 3, 15 - heights[i], 2, heights[i]);
        painter.fillRect(bar, colours[i]);
    }
    return image;
}

const char *kUser = R"(<circle cx="12" cy="8" r="4" fill="%1"/><path d="M4 21c0-4.5 3.6-7 8-7s8 2.5 8 7z" fill="%1"/>)";
const char *kAddGroup = R"(<path d="M2 6h7l2 2h9v11H2z" fill="none" stroke="%1" stroke-width="2"/>)"
                        R"(<path d="M11 10v7M7.5 13.5h7" stroke="%1" stroke-width="2"/>)";
const char *kImport = R"(<path d="M4 15v5h16v-5" fill="none" stroke="%1" stroke-width="2"/>)"
                      R"(<path d="M12 3v11M7.5 9.5L12 14l4.5-4.5" fill="none" stroke="%1" stroke-width="2"/>)";
const char *kExport = R"(<path d="M4 15v5h16v-5" fill="none" stroke="%1" stroke-width="2"/>)"
                      R"(<path d="M12 15V4M7.5 8.5L12 4l4.5 4.5" fill="none" stroke="%1" stroke-width="2"/>)";
// The heart's fill is fixed in the markup, so the colour passed to shapeSvg does not change it.
const char *kHeart = R"(<path d="M12 21L3.5 12.5A5 5 0 0 1 12 5.5a5 5 0 0 1 8.5 7z" fill="#E5484D"/>)";
const char *kInformation = R"(<circle cx="12" cy="12" r="10.5" fill="%1"/>)"
                           R"(<circle cx="12" cy="7" r="1.6" fill="#FFFFFF"/>)"
                           R"(<path d="M12 10.5v8" stroke="#FFFFFF" stroke-width="2.6"/>)";
const char *kPlus = R"(<path d="M12 3v18M3 12h18" stroke="%1" stroke-width="4"/>)";
const char *kMinus = R"(<path d="M3 12h18" stroke="%1" stroke-width="4"/>)";
// The triangle's fill is fixed; only the exclamation mark takes the %1 colour.
const char *kWarning = R"(<path d="M12 2L23 21H1z" fill="#F5A623"/>)"
                       R"(<path d="M12 9v6" stroke="%1" stroke-width="2.4"/><circle cx="12" cy="18" r="1.4" fill="%1"/>)";

struct PickerIcon
{
    const char *name;
    const char *shape;
    int width;
    int height;
};

// Unlike the tree icons, each picker icon has its own pixel size, and renderSized scales the
// 24-unit shape to it.
const PickerIcon kPickerIcons[] = {
    {"userIcon", kUser, 24, 24},          {"addColorGroup", kAddGroup, 24, 24},
    {"importColors", kImport, 24, 24},    {"exportIcon", kExport, 24, 24},
    {"AddToFavorites", kHeart, 17, 15},   {"information", kInformation, 32, 32},
    {"PlusSign", kPlus, 14, 14},          {"MinusSign", kMinus, 14, 14},
    {"WarningIndication", kWarning, 20, 20},
};

bool writePickerImages(const QDir &out)
{
    bool ok = true;
    for (const PickerIcon &icon : kPickerIcons) {
        // Each picker icon is drawn in kInk and saved under its entry's name with .png.
        ok &= renderSized(shapeSvg(icon.shape, kInk), icon.width, icon.height)
                  .save(out.filePath(QString::fromLatin1(icon.name) + QStringLiteral(".png")));
    }
    ok &= checkerboard().save(out.filePath(QStringLiteral("TransparentBackground.png")));
    ok &= strip(true).save(out.filePath(QStringLiteral("SpectrumThumbnail.png")));
    ok &= strip(false).save(out.filePath(QStringLiteral("BlackBodyCurveThumbnail.png")));
    ok &= channelBars().save(out.filePath(QStringLiteral("NChannelPickerThumbnail.png")));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication exists, so the offscreen platform is chosen and the tool runs
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Two forms are accepted: one argument (the folder) or --picker followed by the folder;
    // "--picker" alone has argc 2 and is taken as a folder name.
    const bool picker = argc == 3 && qstrcmp(argv[1], "--picker") == 0;
    if (argc != 2 && !picker) {
        std::fprintf(stderr, "usage: mkimages [--picker] <output folder>\n");
        return 1;
    }
    // The folder is the last argument in both forms.
    const char *folder = argv[argc - 1];
    QDir out(QString::fromLocal8Bit(folder));
    // mkpath(".") creates the folder and any missing parents and succeeds if it already exists;
    // the writer runs only after it succeeds. Exit code 2 covers either failure, 1 a bad command
    // line.
    if (!out.mkpath(QStringLiteral(".")) || !(picker ? writePickerImages(out) : writeAll(out))) {
        std::fprintf(stderr, "mkimages: could not write every image into %s\n", folder);
        return 2;
    }
    return 0;
}
