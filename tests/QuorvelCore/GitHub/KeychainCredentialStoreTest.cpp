/*
 * Tests the credential store against a live Secret Service on the session bus. What the store
 * answers is checked from outside as well: through the service's own D-Bus interface for the
 * number of items, and through the file system for what was written. One test starts this same
 * program again as a child on a bus without a keyring, to see how the store fails.
 */
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDirIterator>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// A service name of its own per test, so that tests running at once never share an item.
QString uniqueService()
{
    return QStringLiteral("io.github.quorvel.Test.") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".github");
}

// How many items the Secret Service holds for (service, account), asked through its own
// D-Bus interface with qtkeychain's attributes.
int itemCount(const QString &service, const QString &account)
{
    using Attributes = QMap<QString, QString>;
    // Without this registration QtDBus can't marshal the map inside the QVariant. Registering it
    // again on later calls does no harm.
    qDBusRegisterMetaType<Attributes>();
    QDBusInterface secrets(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
    const Attributes attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), account}};
    const QDBusMessage reply = secrets.call(QStringLiteral("SearchItems"), QVariant::fromValue(attributes));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // SearchItems answers with two lists of paths, one for unlocked and one for locked items, and
    // both count. Any other shape, such as an error reply, gives -1, which can't match the 0 or 1
    // a test expects.
    if (reply.arguments().size() != 2)
        return -1;
    int count = 0;
    for (const QVariant &list : reply.arguments())
        count += int(qdbus_cast<QList<QDBusObjectPath>>(list).size());
    return count;
}

// Lists files at any depth. Folders alone don't count, and a folder that doesn't exist gives an
// empty list. Hidden is needed to enter folders such as .local and .config.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

} // namespace

TEST(KeychainCredentialStore, KeepsOneItemWithExactlyTheSavedBytes)
{
    const QString service = uniqueService();
    KeychainCredentialStore store(service, QStringLiteral("github-user"));

    const auto before = store.load();
    ASSERT_TRUE(before) << before.error().errorDescription().toStdString();
    // A load has two layers: the result says whether the keyring answered, the optional inside it
    // whether an item was there. A missing item is therefore a success with an empty optional.
    EXPECT_FALSE(*before);

    const QByteArray first("[{\"login\":\"octocat\"}]");
    ASSERT_TRUE(store.save(first));
    EXPECT_EQ(store.load().valueOr(std::nullopt), first);
    EXPECT_EQ(itemCount(service, QStringLiteral("github-user")), 1);

    // Bytes that are no valid UTF-8 come back unchanged too.
    const QByteArray second("\x00\xff\xfe binary\n", 11);
    // The explicit length of 11 (3 bytes, then 8 of text) keeps the array from ending at its
    // leading zero byte. Saving again must replace the item, so the count stays 1.
    ASSERT_TRUE(store.save(second));
    EXPECT_EQ(store.load().valueOr(std::nullopt), second);
    EXPECT_EQ(itemCount(service, QStringLiteral("github-user")), 1);

    // Another account of the same service is another item.
    KeychainCredentialStore other(service, QStringLiteral("someone-else"));
    // The fallback is a filled value on purpose: a failed load would give "x" and fail the check,
    // so only a load that succeeds and finds nothing passes.
    EXPECT_FALSE(other.load().valueOr(QByteArray("x")));

    EXPECT_TRUE(store.remove());
    // The second call finds nothing left to delete and must still succeed.
    EXPECT_TRUE(store.remove());
    EXPECT_FALSE(store.load().valueOr(QByteArray("x")));
    EXPECT_EQ(itemCount(service, QStringLiteral("github-user")), 0);
}

TEST(KeychainCredentialStore, TestsUseAPrivateKeyring)
{
    KeychainCredentialStore store(uniqueService(), QStringLiteral("github-user"));
    ASSERT_TRUE(store.save("private"));
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    EXPECT_FALSE(filesBelow(dataHome + QStringLiteral("/keyrings")).isEmpty());
    const passwd *account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // getpwuid takes the home folder from the user database, whatever HOME says, so a difference
    // shows that HOME was redirected for this run.
    EXPECT_NE(qEnvironmentVariable("HOME"), QString::fromLocal8Bit(account->pw_dir));
    EXPECT_TRUE(store.remove());
}

// Without a Secret Service every call fails with KeychainError and nothing falls back to a
// file. The test runs itself again in a child process on a bus of its own that lists no
// service folders (any other bus would start a keyring by activation); the backend is chosen
// once per process, so the child is a fresh one.
TEST(KeychainCredentialStore, WithoutAKeyringFailsAndWritesNothing)
{
    // The parent sets this variable for the child, which takes this branch and returns instead of
    // starting a child of its own.
    if (qEnvironmentVariableIsSet("QUORVEL_KEYRING_CHILD")) {
        KeychainCredentialStore store(uniqueService(), QStringLiteral("github-user"));
        const auto saved = store.save("secret");
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().status, 0);
        EXPECT_TRUE(saved.error().errorDescription().startsWith(QStringLiteral("The keyring couldn’t be used: ")));
        EXPECT_FALSE(store.load());
        return;
    }
    test::TempDir home;
    const QString config = home.write(QStringLiteral("bus/session.conf"), R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    // A folder beside bus/, not above it: the configuration file would otherwise turn up in the
    // final search for files.
    const QString userHome = home.mkdir(QStringLiteral("home"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_KEYRING_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), userHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), userHome + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), userHome + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), userHome + QStringLiteral("/.cache"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=KeychainCredentialStore.WithoutAKeyringFailsAndWritesNothing")});
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 isn't enough, as a filter that matches no test can end with 0 too. This
    // text shows that one test ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_EQ(filesBelow(userHome), QStringList());
}

TEST(KeychainCredentialStore, ErrorTexts)
{
    EXPECT_EQ((KeychainError{7, QStringLiteral("The name is not activatable")}).errorDescription(),
              QStringLiteral("The keyring couldn’t be used: The name is not activatable"));
    EXPECT_EQ((KeychainError{-25293, {}}).errorDescription(), QStringLiteral("The keyring couldn’t be used: Error -25293"));
    // The same status is enough for equality; the differing messages don't count.
    EXPECT_EQ((KeychainError{5, QStringLiteral("a")}), (KeychainError{5, QStringLiteral("b")}));
}
