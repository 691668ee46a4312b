/*
 * Pins down fixed choices of the terminal's look, namely its font, theme names and palette
 * colours, and which texts count as web links. Everything is compared with literal values, so a
 * deliberate change to one of them has to be made here too.
 */
#include "QuorvelCore/Terminal/TerminalFont.h"
#include "QuorvelCore/Terminal/TerminalLinks.h"
#include "QuorvelCore/Terminal/TerminalPalette.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(TerminalLook, ThemesAndPalettes)
{
    EXPECT_EQ(TerminalFont::family, "JetBrainsMonoNL Nerd Font Mono");
    EXPECT_EQ(TerminalFont::size, 12);
    EXPECT_EQ(TerminalThemes::fromRawValue("quorvel"), TerminalTheme::quorvel);
    EXPECT_EQ(TerminalThemes::fromRawValue("system"), TerminalTheme::system);
    // Stored names must match exactly: another case, a leading space or an empty string gives no
    // theme, not a default one.
    for (const char *refused : {"System", "QUORVEL", "", " system"})
        EXPECT_EQ(TerminalThemes::fromRawValue(refused), std::nullopt) << refused;
    EXPECT_EQ(TerminalThemes::title(TerminalTheme::quorvel), "Quorvel");
    EXPECT_EQ(TerminalThemes::title(TerminalTheme::system), "System");
    EXPECT_EQ(TerminalThemes::rawValue(TerminalTheme::system), "system");

    // The system theme ignores the second argument, while the quorvel theme depends on it:
    // 0x48484A is entry 15 with false and entry 0 with true.
    EXPECT_EQ(TerminalPalette::colors(TerminalTheme::system, true), TerminalPalette::colors(TerminalTheme::system, false));
    EXPECT_EQ(TerminalPalette::colors(TerminalTheme::system, true)[1], 0x990001u);
    EXPECT_EQ(TerminalPalette::colors(TerminalTheme::quorvel, false)[15], 0x48484Au);
    EXPECT_EQ(TerminalPalette::colors(TerminalTheme::quorvel, true)[0], 0x48484Au);
    EXPECT_EQ(TerminalPalette::colors(TerminalTheme::quorvel, true)[15], 0xF2F2F7u);
}

TEST(TerminalLinks, OnlyWebAddressesWithHosts)
{
    struct Case {
        QString text;
        std::optional<QString> address;
    };
    // Only http and https with a host pass. Outer white space is trimmed and the spelling kept,
    // but a control character inside, such as a tab, refuses the whole text.
    const Case cases[] = {
        {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
        {"  http://example.com/x \n", "http://example.com/x"},
        {"HTTPS://Example.COM/Path", "HTTPS://Example.COM/Path"},
        {"https://exa\tmple.com", std::nullopt},
        {"https://example.com/\x7f", std::nullopt},
        {"https://example.com/\x1b]8;;", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"mailto:a@example.com", std::nullopt},
        {"x-custom://open", std::nullopt},
        {"https:/path/only", std::nullopt},
        {"https://", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"not a link", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalLinks::webURL(c.text), c.address) << c.text.toStdString();
}
