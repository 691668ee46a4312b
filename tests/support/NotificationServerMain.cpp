// A notification server for tests: owns org.freedesktop.Notifications on the session bus
// it is started on, answers Notify with increasing ids, records every call, and emits
// the server's signals when asked on its control interface:
//   notification-server [--capabilities a,b,...]
//   org.quorvel.test.NotificationServer at /control: Calls() -> s (a JSON array of
//   {"method", "arguments"}), Emit(s name, u id, s argument), Release().
// It prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace {

const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");
const QString serverInterface = QStringLiteral("org.freedesktop.Notifications");

// One log shared by reference between both bus objects. Nothing clears it, so Calls returns the
// whole history of the process in order of arrival.
struct Recorder {
    QJsonArray calls;
    void add(const QString &method, const QJsonArray &arguments)
    {
        calls.append(QJsonObject {{QStringLiteral("method"), method}, {QStringLiteral("arguments"), arguments}});
    }
};

// ExportAllSlots publishes each slot under its C++ name with a D-Bus signature taken from its
// parameter types, so renaming a slot or changing a type changes the interface that clients see.
class NotificationsObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    NotificationsObject(Recorder &recorder, QStringList capabilities)
        : m_recorder(recorder), m_capabilities(std::move(capabilities))
    {
    }

public slots:
    QStringList GetCapabilities()
    {
        m_recorder.add(QStringLiteral("GetCapabilities"), {});
        return m_capabilities;
    }
    // replacesID is recorded but does not choose the answer: a second Notify that replaces id 1
    // still gets 2.
    uint Notify(const QString &appName, uint replacesID, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        QJsonObject hintObject;
        for (auto it = hints.cbegin(); it != hints.cend(); ++it)
            hintObject.insert(it.key(), QJsonValue::fromVariant(it.value()));
        // m_next is logged before the increment below, so the last argument equals the id
        // returned, 1 for the first call. The qint64 casts are needed because QJsonValue has no
        // constructor for uint and the conversion would be ambiguous.
        m_recorder.add(QStringLiteral("Notify"),
                       {appName, qint64(replacesID), icon, summary, body, QJsonArray::fromStringList(actions),
                        hintObject, timeout, qint64(m_next)});
        return m_next++;
    }
    void CloseNotification(uint id) { m_recorder.add(QStringLiteral("CloseNotification"), {qint64(id)}); }
    // Qt sends the return value as the first output and the reference parameters after it, in
    // order. This call is not recorded.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("quorvel");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test-server");
    }

private:
    Recorder &m_recorder;
    QStringList m_capabilities;
    uint m_next = 1;
};

class ControlObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quorvel.test.NotificationServer")
public:
    explicit ControlObject(Recorder &recorder) : m_recorder(recorder) {}

public slots:
    QString Calls() { return QString::fromUtf8(QJsonDocument(m_recorder.calls).toJson(QJsonDocument::Compact)); }
    void Emit(const QString &name, uint id, const QString &argument)
    {
        QDBusMessage signal = QDBusMessage::createSignal(serverPath, serverInterface, name);
        signal << id;
        // Receivers match on the signature, so the reason must go out as an unsigned integer: "2"
        // becomes 2, and text that is no number becomes 0.
        if (name == u"NotificationClosed")
            signal << argument.toUInt();
        else
            signal << argument;
        QDBusConnection::sessionBus().send(signal);
    }
    // Gives up the name only: the process and its objects stay, reachable by the connection's
    // unique name.
    void Release() { QDBusConnection::sessionBus().unregisterService(serverInterface); }

private:
    Recorder &m_recorder;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList capabilities;
    const QStringList arguments = app.arguments();
    // "a,,b" gives two capabilities; a missing or empty value gives none.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--capabilities")); at >= 0 && at + 1 < arguments.size())
        capabilities = arguments[at + 1].split(QLatin1Char(','), Qt::SkipEmptyParts);
    Recorder recorder;
    NotificationsObject notifications(recorder, capabilities);
    ControlObject control(recorder);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The objects come before the name, so a client that sees the name owned can already call
    // them.
    if (!bus.registerObject(serverPath, &notifications, QDBusConnection::ExportAllSlots)
        || !bus.registerObject(QStringLiteral("/control"), &control, QDBusConnection::ExportAllSlots)
        || !bus.registerService(serverInterface)) {
        std::fprintf(stderr, "notification-server: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::puts("ready");
    // Output to a pipe is buffered and exec() keeps running, so without the flush a waiting parent
    // would not see the line.
    std::fflush(stdout);
    return app.exec();
}

#include "NotificationServerMain.moc"
