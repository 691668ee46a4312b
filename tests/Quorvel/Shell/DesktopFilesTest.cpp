/*
 * Checks the desktop entry, metainfo and icon found in the build's data folder, whose path and app
 * ID come from compile-time macros. The first test hands the entry and metainfo to external
 * validators, then looks for exact lines in the entry. The second parses the SVG and compares its
 * points with the polygons the program draws from, so the two can't drift apart.
 */
#include "Quorvel/Shell/LogoMark.h"

#include "support/QStringPrinter.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

const QString dataFolder = QStringLiteral(QUORVEL_DATA_BUILD_DIR);
const QString appID = QStringLiteral(QUORVEL_APP_ID_FOR_TESTS);

// Runs a validator and fails with what it said.
void expectValid(const QString &program, const QStringList &arguments)
{
    QProcess validator;
    // The exit code alone doesn't say what is wrong, so standard error is merged in and readAll()
    // below shows both streams.
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(program, arguments);
    // An ASSERT leaves only this function: when a validator is missing, the calling test still
    // goes on to its next check.
    ASSERT_TRUE(validator.waitForStarted(10000)) << qPrintable(program) << " is missing (scripts/packages.txt)";
    ASSERT_TRUE(validator.waitForFinished(60000));
    EXPECT_EQ(validator.exitCode(), 0) << validator.readAll().constData();
}

TEST(DesktopFiles, TheEntryAndTheMetainfoValidate)
{
    const QString entry = dataFolder + "/" + appID + ".desktop";
    const QString metainfo = dataFolder + "/" + appID + ".metainfo.xml";
    ASSERT_TRUE(QFile::exists(entry)) << qPrintable(entry);
    expectValid("desktop-file-validate", {entry});
    expectValid("appstreamcli", {"validate", "--no-net", "--strict", metainfo});

    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const QByteArray &line : {QByteArray("Name=Quorvel"), QByteArray("Exec=quorvel"), "Icon=" + appID.toUtf8(),
                                  QByteArray("Comment=A home for your software projects.")})
        EXPECT_TRUE(text.contains(line + '\n')) << line.constData();
}

TEST(DesktopFiles, TheIconHoldsTheMarksPolygons)
{
    QFile file(dataFolder + "/" + appID + ".svg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    QList<QList<QPointF>> polygons;
    const QRegularExpression points(QStringLiteral(R"re(<polygon points="([^"]*)")re"));
    for (auto match = points.globalMatch(svg); match.hasNext();) {
        QList<QPointF> polygon;
        // A points value of "10,20 30,40" splits at the space into two pairs, and each pair at its
        // comma into x and y.
        for (const QString &pair : match.next().captured(1).split(u' ', Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(u',');
            polygon.append(QPointF(xy.value(0).toDouble(), xy.value(1).toDouble()));
        }
        polygons.append(polygon);
    }
    // Stops the test before the loop indexes polygons that weren't found.
    ASSERT_EQ(polygons.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto &expected = LogoMark::polygons()[size_t(i)];
        EXPECT_EQ(polygons[i], QList<QPointF>(expected.begin(), expected.end())) << "polygon " << i;
    }
    EXPECT_TRUE(svg.contains(R"(viewBox="0 0 160 160")"));
}

} // namespace
