// Decoding picture files for the previews: a 6000 × 4000 photograph as JPEG and as PNG capped
// at 4096, a 40-frame 19 MB GIF (one frame decoded, its frames counted) and a 2,000,000-byte
// SVG drawn at 2400. Each reports its peak growth of resident memory beside its time.
#include "Quorvel/Previews/LoadedPicture.h"

#include "Quorvel/Previews/PictureFixtures.h"

#include <QFile>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 loadedPictureBenchStatus(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The slice drops the field name and one character after it, then trims, so "VmRSS:" on a
        // line "VmRSS:", tab, "2048 kB" leaves "2048 kB"; its first word times 1024 gives
        // 2,097,152 bytes.
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    // A field that isn't listed gives 0, the same as a status file that can't be opened.
    return 0;
}

// Starts a new peak of resident memory at the present use.
void loadedPictureBenchResetPeak()
{
    // The kernel keeps VmHWM as the highest use of the whole process so far. Without this reset a
    // small decode would report the peak of a larger one that ran before it. The write is flushed
    // when the QFile closes at the end of the function, so the new peak is in force before the
    // caller decodes.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The picture files all lie in one temporary folder, which is removed with this object, so the
// paths hold only as long as it lives.
struct LoadedPictureBenchFiles {
    QTemporaryDir folder;
    QString jpeg;
    QString png;
    QString gif;
    QString svg;

    LoadedPictureBenchFiles()
    {
        // Something like a photograph: soft gradients with detail on top.
        QImage photo(6000, 4000, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the photo is saved twice below.
            QPainter painter(&photo);
            QRadialGradient sky(QPointF(2000, 1500), 5000);
            sky.setColorAt(0, QColor(250, 220, 160));
            sky.setColorAt(1, QColor(30, 60, 120));
            painter.fillRect(photo.rect(), sky);
            painter.setRenderHint(QPainter::Antialiasing);
            // Fixed multipliers scatter the ellipses the same way in every run, so timings
            // compare. For i = 1 the hue is 37, the centre (1919, 729) and the radii 21 and 11.
            for (int i = 0; i < 4000; ++i) {
                painter.setPen(QColor::fromHsv((i * 37) % 360, 120, 200));
                painter.drawEllipse(QPointF((i * 7919) % 6000, (i * 104729) % 4000), 20 + i % 90, 10 + i % 60);
            }
        }
        jpeg = folder.filePath(QStringLiteral("photo.jpg"));
        png = folder.filePath(QStringLiteral("photo.png"));
        photo.save(jpeg, "JPEG", 90);
        photo.save(png, "PNG");
        gif = folder.filePath(QStringLiteral("animation.gif"));
        QFile gifFile(gif);
        if (gifFile.open(QIODevice::WriteOnly))
            gifFile.write(test::gifFrames({640, 480}, 40, 19'000'000));
        QByteArray drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="800">)";
        // Stopping 200 bytes short leaves room for one more rectangle (under 80 bytes) and the
        // closing tag. The remainder is taken before the addition, so the fill runs from 0x102030
        // to at most 0xfff00e and is six hex digits without padding.
        for (int i = 0; drawing.size() < LoadedPicture::maxSvgBytes - 200; ++i)
            drawing += QStringLiteral(R"(<rect x="%1" y="%2" width="40" height="30" fill="#%3" opacity="0.5"/>)")
                           .arg((i * 37) % 1160)
                           .arg((i * 53) % 770)
                           .arg(QString::number(0x102030 + i * 4099 % 0xefcfdf, 16))
                           .toUtf8();
        drawing += "</svg>";
        // Line breaks after the root element are valid XML; they bring the file to exactly
        // maxSvgBytes.
        drawing += QByteArray(LoadedPicture::maxSvgBytes - drawing.size(), '\n');
        svg = folder.filePath(QStringLiteral("drawing.svg"));
        QFile svgFile(svg);
        if (svgFile.open(QIODevice::WriteOnly))
            svgFile.write(drawing);
    }
};

// The files are made on the first call and shared by the four benchmarks. Each asks for its path
// before its timed loop starts, so making them isn't timed.
const LoadedPictureBenchFiles &loadedPictureBenchFiles()
{
    static const LoadedPictureBenchFiles files;
    return files;
}

void loadedPictureBenchLoad(benchmark::State &state, const QString &path, int maxPixels)
{
    LoadedPicture::setAllocationLimit();
    qint64 peakGrowth = 0;
    for (auto _ : state) {
        // The present use is read before the decode and the peak after it; with 100 MB before and
        // a peak of 180 MB the growth is 80 MB. The largest run counts, since a later one may
        // reuse pages that are already resident.
        const qint64 before = loadedPictureBenchStatus("VmRSS:");
        loadedPictureBenchResetPeak();
        const std::optional<LoadedPicture> picture = LoadedPicture::load(path, maxPixels);
        peakGrowth = std::max(peakGrowth, loadedPictureBenchStatus("VmHWM:") - before);
        if (!picture) {
            state.SkipWithError("the picture did not load");
            return;
        }
        benchmark::DoNotOptimize(picture->image.constBits());
    }
    state.counters["peak_growth_MB"] = double(peakGrowth) / 1e6;
}

void BM_LoadedPictureJpeg6000x4000At4096(benchmark::State &state)
{
    loadedPictureBenchLoad(state, loadedPictureBenchFiles().jpeg, LoadedPicture::previewMaxPixels);
}

void BM_LoadedPicturePng6000x4000At4096(benchmark::State &state)
{
    loadedPictureBenchLoad(state, loadedPictureBenchFiles().png, LoadedPicture::previewMaxPixels);
}

void BM_LoadedPictureGif40Frames19MB(benchmark::State &state)
{
    loadedPictureBenchLoad(state, loadedPictureBenchFiles().gif, LoadedPicture::previewMaxPixels);
}

void BM_LoadedPictureSvg2MBAt2400(benchmark::State &state)
{
    // The SVG is capped by the Markdown limit, the three above by the preview limit.
    loadedPictureBenchLoad(state, loadedPictureBenchFiles().svg, LoadedPicture::markdownMaxPixels);
}

} // namespace

BENCHMARK(BM_LoadedPictureJpeg6000x4000At4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadedPicturePng6000x4000At4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadedPictureGif40Frames19MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadedPictureSvg2MBAt2400)->Unit(benchmark::kMillisecond);
