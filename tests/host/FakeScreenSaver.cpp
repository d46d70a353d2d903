// A stand-in for the desktop's screen-saver services on a private session bus: it answers
// org.freedesktop.ScreenSaver's Inhibit/UnInhibit and org.gnome.SessionManager's
// Inhibit/Uninhibit, and appends one line per call to a file.
//
//     lumivale-fakescreensaver RECORD_FILE [freedesktop|gnome|both]
//
// "ready" is the file's first line once the names are taken.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <cstdio>

namespace {

// Shared by both services, so cookies are unique across the two interfaces and the lines stand in
// the order the calls were handled.
class Recorder {
  public:
    explicit Recorder(const QString& path) : file_(path) {
        file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    void Line(const QString& line) {
        file_.write((line + "\n").toUtf8());
        // The reader is another process polling the file while this one runs on, so a line must
        // not wait in the buffer. The slots write before they return, so a call is on record
        // before its caller has the answer.
        file_.flush();
    }
    uint NextCookie() { return ++cookie_; }

  private:
    QFile file_;
    // Raised before use: the first cookie handed out is 41.
    uint cookie_ = 40;
};

// Qt exports the slots under their own names and builds the D-Bus signature from their parameter
// types, so renaming a slot or changing a type changes what clients must call.
class FreedesktopScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
  public:
    explicit FreedesktopScreenSaver(Recorder& recorder) : recorder_(recorder) {}
  public slots:
    uint Inhibit(const QString& app, const QString& reason) {
        const uint cookie = recorder_.NextCookie();
        // App "Player" with reason "film" as the first call gives "org.freedesktop.ScreenSaver
        // Inhibit Player | film = 41".
        recorder_.Line(QString("org.freedesktop.ScreenSaver Inhibit %1 | %2 = %3")
                           .arg(app, reason)
                           .arg(cookie));
        return cookie;
    }
    void UnInhibit(uint cookie) {
        recorder_.Line(QString("org.freedesktop.ScreenSaver UnInhibit %1").arg(cookie));
    }

  private:
    Recorder& recorder_;
};

class GnomeSessionManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
  public:
    explicit GnomeSessionManager(Recorder& recorder) : recorder_(recorder) {}
  public slots:
    uint Inhibit(const QString& app, uint toplevel, const QString& reason, uint flags) {
        const uint cookie = recorder_.NextCookie();
        // App "Player", toplevel 0, reason "film" and flags 8 as the first call give
        // "org.gnome.SessionManager Inhibit Player 0 | film flags 8 = 41".
        recorder_.Line(QString("org.gnome.SessionManager Inhibit %1 %2 | %3 flags %4 = %5")
                           .arg(app)
                           .arg(toplevel)
                           .arg(reason)
                           .arg(flags)
                           .arg(cookie));
        return cookie;
    }
    // The cookie is recorded as received, without a check that it was handed out, so a test can
    // compare it itself.
    void Uninhibit(uint cookie) {
        recorder_.Line(QString("org.gnome.SessionManager Uninhibit %1").arg(cookie));
    }

  private:
    Recorder& recorder_;
};

// The object comes before the name, so a client that sees the name finds the object behind it.
bool Offer(QDBusConnection& bus, const QString& name, const QString& path, QObject& object) {
    return bus.registerObject(path, &object, QDBusConnection::ExportAllSlots) &&
           bus.registerService(name);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: lumivale-fakescreensaver RECORD_FILE [freedesktop|gnome|both]\n",
                   stderr);
        return 2;
    }
    // A word other than "freedesktop" or "gnome" passes both tests below and offers both services.
    const QString which = argc > 2 ? QString(argv[2]) : QString("both");
    // Declared before the two services, which keep references to it, so it is destroyed after
    // them.
    Recorder recorder(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    FreedesktopScreenSaver freedesktop(recorder);
    GnomeSessionManager gnome(recorder);
    if (which != "gnome" &&
        !Offer(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", freedesktop))
        return 1;
    if (which != "freedesktop" &&
        !Offer(bus, "org.gnome.SessionManager", "/org/gnome/SessionManager", gnome))
        return 1;
    recorder.Line("ready");
    return app.exec();
}

#include "FakeScreenSaver.moc"
