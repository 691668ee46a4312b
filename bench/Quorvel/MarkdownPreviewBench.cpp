// The Markdown preview over a 1 MB document of real README text with 300 code blocks, 30
// Mermaid diagrams and 30 pictures of the project, on an X server:
// - MarkdownPreviewFirstPaint: the GUI thread's CPU time from making the preview to its first
//   painted screen (the parse, the draws and the decodes run on workers); goal under 150 ms.
// - MarkdownPreviewParagraphEdit: one paragraph changed by a typing pause, from the new text
//   to its painted screen: the parse delivered, the views updated and laid out; goal under
//   16 ms of GUI-thread work.
// - MarkdownPreviewScroll: one frame of scrolling by 120 points, 200 frames down from the top,
//   while the pictures and diagrams that come near load and draw; p99 goal under 16 ms.
#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Previews/LoadedPicture.h"
#include "Quorvel/Previews/MarkdownPicture.h"
#include "Quorvel/Previews/MarkdownPreview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace quorvel;

namespace {

double markdownBenchThreadSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A project holding docs/guide.md's 30 pictures (1600 × 1000 photographs' worth of pixels)
// and the guide's text, about 1,000,000 bytes: the README files of /usr/share/doc, without
// their own fences, with a code block after every few paragraphs and a diagram and a
// picture after every tenth code block.
struct MarkdownBenchProject {
    MarkdownBenchProject()
    {
        root = dir.path();
        QDir(root).mkpath(QStringLiteral("docs/pictures"));
        guide = root + QStringLiteral("/docs/guide.md");
        for (int i = 0; i < 30; ++i) {
            QImage image(1600, 1000, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 1600, 1000);
            gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
            gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 160, 120));
            painter.fillRect(image.rect(), gradient);
            painter.setPen(Qt::white);
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 120));
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
            painter.end();
            image.save(root + QStringLiteral("/docs/pictures/picture%1.png").arg(i));
        }

        QStringList paragraphs;
        const QDir docs(QStringLiteral("/usr/share/doc"));
        for (const QString &package : docs.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QFile readme(docs.filePath(package + QStringLiteral("/README.md")));
            if (!readme.open(QIODevice::ReadOnly))
                continue;
            QString kept;
            for (const QString &line : QString::fromUtf8(readme.readAll()).split(u'\n')) {
                if (!line.trimmed().startsWith(QLatin1String("```"))
                    && !line.trimmed().startsWith(QLatin1String("~~~")))
                    kept += line + u'\n';
            }
            for (const QString &paragraph : kept.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
                paragraphs.append(paragraph.trimmed());
        }
        if (paragraphs.isEmpty())
            paragraphs.append(QStringLiteral("A paragraph of words about the project and how it is built."));

        constexpr qsizetype size = 1'000'000;
        constexpr int codeBlocks = 300;
        const qsizetype proseBetween = size / (codeBlocks + 60) - 160;
        int paragraph = 0;
        for (int code = 0; code < codeBlocks; ++code) {
            const qsizetype start = text.size();
            while (text.size() - start < proseBetween)
                text += paragraphs[paragraph++ % paragraphs.size()] + QStringLiteral("\n\n");
            text += QStringLiteral(
                "```cpp\nint step%1(int value)\n{\n    return value * %1 + 7; // the next step\n}\n```\n\n")
                        .arg(code);
            if (code % 10 == 9) {
                const int n = code / 10;
                text += QStringLiteral(
                    "```mermaid\nflowchart LR\n  A%1[Read] --> B%1{Valid?}\n  B%1 -->|yes| C%1[Store]\n"
                    "  B%1 -->|no| D%1[Report]\n```\n\n")
                            .arg(n);
                text += QStringLiteral("![Picture %1](pictures/picture%1.png)\n\n").arg(n);
            }
        }
        // The paragraph a pause changes, in the middle of the document.
        middle = text.indexOf(QStringLiteral("\n\n"), text.size() / 2) + 2;
        text.insert(middle, QStringLiteral("The paragraph being edited.\n\n"));
    }

    // The text with the edited paragraph's `n`th version.
    QString edited(int n) const
    {
        QString changed = text;
        changed.insert(middle + 27, QStringLiteral(" Edit %1.").arg(n));
        return changed;
    }

    QTemporaryDir dir;
    QString root;
    QString guide;
    QString text;
    qsizetype middle = 0;
};

const MarkdownBenchProject &markdownBenchProject()
{
    static const MarkdownBenchProject project;
    return project;
}

// Runs the event loop, without spending the GUI thread's time while it waits for the parse,
// until `ready` holds after a parse was shown; then handles what that queued and paints.
void markdownBenchUntilPainted(MarkdownPreview &preview, const std::function<bool()> &ready)
{
    if (!ready()) {
        QEventLoop loop;
        const QMetaObject::Connection shown = QObject::connect(&preview, &MarkdownPreview::partsShown, &loop, [&] {
            if (ready())
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(shown);
    }
    QApplication::processEvents();
    preview.repaint();
}

void MarkdownPreviewFirstPaint(benchmark::State &state)
{
    LoadedPicture::setAllocationLimit();
    const MarkdownBenchProject &project = markdownBenchProject();
    double gui = 0;
    double parts = 0;
    for (auto _ : state) {
        const double start = markdownBenchThreadSeconds();
        {
            MarkdownPreview preview(project.root, {});
            preview.resize(1000, 900);
            preview.show();
            preview.setText(project.text, project.guide);
            markdownBenchUntilPainted(preview, [&] { return preview.parts().has_value(); });
            gui += markdownBenchThreadSeconds() - start;
            parts = double(preview.parts()->size());
            state.PauseTiming();
        }
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["gui_ms"] = gui * 1e3 / double(state.iterations());
    state.counters["parts"] = parts;
    state.counters["bytes"] = double(project.text.toUtf8().size());
}
BENCHMARK(MarkdownPreviewFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void MarkdownPreviewParagraphEdit(benchmark::State &state)
{
    const MarkdownBenchProject &project = markdownBenchProject();
    MarkdownPreview preview(project.root, {});
    preview.resize(1000, 900);
    preview.show();
    preview.setText(project.text, project.guide);
    markdownBenchUntilPainted(preview, [&] { return preview.parts().has_value(); });
    // Scrolled to the edited paragraph, whose view is laid out again.
    QScrollBar *bar = preview.findChild<QScrollArea *>()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    int shown = 0;
    QObject::connect(&preview, &MarkdownPreview::partsShown, &preview, [&] { ++shown; });
    double gui = 0;
    int edit = 0;
    for (auto _ : state) {
        const int target = shown + 1;
        const QString text = project.edited(++edit);
        const double start = markdownBenchThreadSeconds();
        preview.setText(text, project.guide);
        markdownBenchUntilPainted(preview, [&] { return shown >= target; });
        gui += markdownBenchThreadSeconds() - start;
    }
    state.counters["gui_ms"] = gui * 1e3 / double(state.iterations());
}
BENCHMARK(MarkdownPreviewParagraphEdit)->Unit(benchmark::kMillisecond)->Iterations(30);

// The frames scrolled: about the first sixth of the document.
constexpr int markdownBenchScrollFrames = 200;

void MarkdownPreviewScroll(benchmark::State &state)
{
    const MarkdownBenchProject &project = markdownBenchProject();
    std::vector<double> frames;
    int loads = 0;
    int draws = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto preview = std::make_unique<MarkdownPreview>(project.root, MarkdownPreview::OpenFile {});
        preview->resize(1000, 900);
        preview->show();
        preview->setText(project.text, project.guide);
        markdownBenchUntilPainted(*preview, [&] { return preview->parts().has_value(); });
        QScrollArea *scroll = preview->findChild<QScrollArea *>();
        QScrollBar *bar = scroll->verticalScrollBar();
        state.ResumeTiming();
        // One frame: the scroll, what reached the GUI thread meanwhile (loads, draws, the
        // wake of the parts that came near), and the painted viewport.
        QElapsedTimer frame;
        for (int shown = 0; shown < markdownBenchScrollFrames && bar->value() < bar->maximum(); ++shown) {
            frame.start();
            bar->setValue(bar->value() + 120);
            QApplication::processEvents();
            scroll->viewport()->repaint();
            frames.push_back(double(frame.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        for (const MarkdownPicture *picture : preview->findChildren<MarkdownPicture *>())
            loads += picture->loadsStarted();
        for (const MermaidPicture *diagram : preview->findChildren<MermaidPicture *>())
            draws += diagram->drawsStarted();
        preview.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    std::sort(frames.begin(), frames.end());
    if (frames.empty())
        return;
    state.counters["frames"] = double(frames.size()) / double(state.iterations());
    state.counters["p50_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    state.counters["max_ms"] = frames.back();
    state.counters["loads"] = double(loads) / double(state.iterations());
    state.counters["draws"] = double(draws) / double(state.iterations());
}
BENCHMARK(MarkdownPreviewScroll)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
