// lumivale-screenshot: saves what the X display shows, one PNG per screen, for the demo and
// the tests that look at a running saver. Usage: lumivale-screenshot OUT.png [OUT2.png ...]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumivale-screenshot OUT.png [OUT2.png ...]\n");
        return 2;
    }
    const auto screens = QGuiApplication::screens();
    for (int i = 1; i < argc; ++i) {
        const int s = i - 1;
        if (s >= screens.size()) break;
        const QPixmap shot = screens[s]->grabWindow(0);
        if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[i]), "PNG")) {
            std::fprintf(stderr, "lumivale-screenshot: screen %d could not be saved to %s\n", s,
                         argv[i]);
            return 1;
        }
    }
    return 0;
}
