// xshot <file.png>: saves a picture of the whole primary screen (run it on the
// same display as the program, for example inside xvfb-run).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: xshot <file.png>\n";
        return 1;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        err << "xshot: no screen\n";
        return 2;
    }
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        err << "xshot: could not save " << argv[1] << "\n";
        return 2;
    }
    return 0;
}
