// The README description and the open items of a document: any text gives a description of
// at most 300 characters or none, and open items in line order, each
// with a text of 1 to 200 characters and a source of at most 80. A document reads the same
// whatever line break its lines end with (line feeds, CRLF, carriage returns or Unicode line
// separators).
//   input: <line break pick> document text
#include "support/FuzzTarget.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelShared/Foundation/TextRules.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const uint8_t pick = input.byte();
    const QString text = input.textRest();

    const std::optional<QString> description = ProjectScanner::description(text);
    if (description)
        FUZZ_CHECK(!description->isEmpty() && graphemeCount(*description) <= 300);

    const QString file = QStringLiteral("TODO.md");
    const QList<ProjectInsights::OpenItem> items = ProjectScanner::openItems(text, file, QStringLiteral("README"));
    const qsizetype lineCount = splitAtLineBreaks(normalizedLineEndings(text)).size();
    qint64 previous = 0;
    for (const ProjectInsights::OpenItem &item : items) {
        FUZZ_CHECK(item.line > previous && item.line <= lineCount);
        previous = item.line;
        FUZZ_CHECK(!item.text.isEmpty() && graphemeCount(item.text) <= 200);
        FUZZ_CHECK(graphemeCount(item.source) <= 80);
        FUZZ_CHECK(item.file == file);
    }

    // The same lines with other line breaks.
    if (!text.contains(u'\r')) {
        static const QString breaks[] = {QStringLiteral("\r\n"), QStringLiteral("\r"), QString(QChar(0x2028)),
                                         QString(QChar(0x85))};
        QString other = text;
        other.replace(u'\n', breaks[pick % 4]);
        FUZZ_CHECK(ProjectScanner::description(other) == description);
        FUZZ_CHECK(ProjectScanner::openItems(other, file, QStringLiteral("README")) == items);
    }
    return 0;
}
