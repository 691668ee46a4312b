#include "QuorvelCore/Launcher/DesktopEntry.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <glib.h>

#include <memory>
#include <optional>

using namespace quorvel;
using namespace quorvel::test;

namespace {

template<typename T>
using GLibOwned = std::unique_ptr<T, void (*)(T *)>;

std::string shellQuoted(const QString &text)
{
    const GLibOwned<gchar> quoted(g_shell_quote(text.toUtf8().constData()), [](gchar *p) { g_free(p); });
    return quoted.get();
}

// How a GLib desktop reads the Exec line of a file: GKeyFile's value, its field codes
// expanded as the freedesktop desktop-entry format has them (each value shell-quoted where its code
// stands, the deprecated codes dropped), split by g_shell_parse_argv. Nothing when there
// is no value or it can't be split.
std::optional<QStringList> glibArguments(const QString &file, const QString &folder)
{
    const GLibOwned<GKeyFile> keyFile(g_key_file_new(), g_key_file_free);
    if (!g_key_file_load_from_file(keyFile.get(), QFile::encodeName(file).constData(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    GError *error = nullptr;
    // GLib answers an escape it doesn't know with the value and an error beside it.
    const GLibOwned<gchar> value(g_key_file_get_string(keyFile.get(), "Desktop Entry", "Exec", &error),
                                 [](gchar *p) { g_free(p); });
    g_clear_error(&error);
    if (!value)
        return std::nullopt;

    std::string command;
    for (const char *c = value.get(); *c; ++c) {
        if (*c != '%' || !c[1]) {
            command += *c;
            continue;
        }
        switch (*++c) {
        case 'f': case 'F':
            if (!folder.isEmpty())
                command += shellQuoted(folder);
            break;
        case 'u': case 'U':
            if (!folder.isEmpty()) {
                const GLibOwned<gchar> uri(g_filename_to_uri(folder.toUtf8().constData(), nullptr, nullptr),
                                           [](gchar *p) { g_free(p); });
                command += shellQuoted(QString::fromUtf8(uri.get()));
            }
            break;
        case 'i': command += "--icon " + shellQuoted(QStringLiteral("app")); break;
        case 'c': command += shellQuoted(QStringLiteral("App")); break;
        case 'k': command += shellQuoted(file); break;
        case '%': command += '%'; break;
        default: break;
        }
    }
    gint argc = 0;
    gchar **argv = nullptr;
    if (!g_shell_parse_argv(command.c_str(), &argc, &argv, &error)) {
        g_clear_error(&error);
        return std::nullopt;
    }
    QStringList arguments;
    for (gint i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    g_strfreev(argv);
    return arguments;
}

std::optional<QStringList> ourArguments(const QString &file, const QString &folder)
{
    const auto entry = DesktopEntry::read(file);
    if (!entry)
        return std::nullopt;
    const auto arguments = entry->arguments(folder.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl::fromLocalFile(folder)});
    if (!arguments)
        return std::nullopt;
    return *arguments;
}

} // namespace

// Each line as written in a desktop file, read by us and by GLib, with and without a folder
// to open (one whose name a shell would trip over).
TEST(DesktopEntry, ExecLinesReadAsGLibReadsThem)
{
    const char *const lines[] = {
        // As installed by real applications.
        "Exec=code --new-window %F\n",
        "Exec=/usr/bin/nautilus --new-window %U\n",
        "Exec=env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/code_code.desktop /snap/bin/code --force-user-env %F\n",
        "Exec=flatpak run --branch=stable --arch=x86_64 --command=kgx --file-forwarding org.gnome.Console @@u %U @@\n",
        "Exec=kitty --directory=%f\n",
        "Exec=xterm -name Terminal %i -T %c\n",
        "Exec=app --dir=%f --url=%u --entry=%k\n",
        "Exec=sh -c \"cd \\\\\"\\\\$0\\\\\" && exec xterm\" %f\n",
        "Exec=wezterm start --cwd .\n",
        // Hostile: the blanks and line ends around the value.
        "Exec=\xe3\x80\x80" "app x\xe3\x80\x80\n",
        "Exec=app \xc2\xa0\n",
        "Exec=app\v\n",
        "  Exec \t= \t app  %f \t\r\n",
        "Exec\xe3\x80\x80=app\n",
        "Exec=\n",
        "Exec= \"\"\n",
        // Quoting and the escapes of the key-file format.
        "Exec=app \"\" \"a b\" a\"b c\"d \"x\"%f\n",
        "Exec=app \"a\\\\\\\\b\" \"\\\\$x\" \"\\\\`y\\\\`\" \"\\\"q\\\"\"\n",
        "Exec=app\\s--x\\t%f\n",
        "Exec=\"unclosed %f\n",
        // Codes in the middle of a word, deprecated codes and percent signs.
        "Exec=app --both=%f,%u%%\n",
        "Exec=app %d %D %n %N %v %m x%dy 100%% %\n",
        "Exec=app ünïcødé 🙂 --name=%c\n",
        // Which line counts.
        "Exec=one\nExec=two\n",
        "# Exec=comment\nExec[de]=lokal\nExec=app\n",
        "[X-Other]\nExec=elsewhere\n",
    };
    TempDir dir;
    const QString folder = dir.mkdir("my \"project\" $HOME `x` 'y' ü");
    for (const char *line : lines) {
        const QString file = dir.write("app.desktop", QByteArray("[Desktop Entry]\nType=Application\nName=App\nIcon=app\n") + line);
        for (const QString &target : {folder, QString()})
            EXPECT_EQ(ourArguments(file, target), glibArguments(file, target)) << line << "with folder: " << !target.isEmpty();
    }
}
