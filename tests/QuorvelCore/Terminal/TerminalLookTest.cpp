#include "QuorvelCore/Terminal/TerminalFont.h"
#include "QuorvelCore/Terminal/TerminalLinks.h"
#include "QuorvelCore/Terminal/TerminalMouse.h"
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
    for (const char *refused : {"System", "QUORVEL", "", " system"})
        EXPECT_EQ(TerminalThemes::fromRawValue(refused), std::nullopt) << refused;
    EXPECT_EQ(TerminalThemes::title(TerminalTheme::quorvel), "Quorvel");
    EXPECT_EQ(TerminalThemes::title(TerminalTheme::system), "System");
    EXPECT_EQ(TerminalThemes::rawValue(TerminalTheme::system), "system");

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

TEST(TerminalMouse, FixedReports)
{
    struct Case {
        QByteArray input;
        std::optional<QByteArray> fixed;
    };
    const Case cases[] = {
        {"\x1b[<32;10;5m", QByteArray("\x1b[<35;10;5M")},
        {"\x1b[<35;10;5m", QByteArray("\x1b[<35;10;5M")},
        {"\x1b[<96;1;1m", QByteArray("\x1b[<99;1;1M")},
        {"\x1b[<032;010;5m", QByteArray("\x1b[<35;010;5M")},
        {"\x1b[<0;10;5m", std::nullopt},
        {"\x1b[<64;10;5m", std::nullopt},
        {"\x1b[<32;10;5M", std::nullopt},
        {"\x1b[<32;10m", std::nullopt},
        {"\x1b[<32;10;5;7m", std::nullopt},
        {"\x1b[<;10;5m", std::nullopt},
        {"\x1b[<32;1a;5m", std::nullopt},
        {"\x1b[<3;5m", std::nullopt},
        {"\x1b[<99999999999999999999;1;1m", std::nullopt},
        {"\x1b[<32;1\xc3\xa9;1m", std::nullopt},
        {"a", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalMouse::fixedReport(c.input), c.fixed) << c.input.toStdString();
}
