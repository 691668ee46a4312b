// Reading `claude -p`'s output: any finished run gives answer bytes or one of the errors a
// finished run can give. The first byte is the exit status; standard output and standard
// error follow, split at the first NUL.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QJsonDocument>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    ProcessResult result;
    result.exitCode = data[0] % 4;
    const qsizetype split = rest.indexOf('\0');
    result.standardOutput = split < 0 ? rest : rest.left(split);
    result.standardError = split < 0 ? QByteArray() : rest.mid(split + 1);

    const auto answer = ClaudeCLI::structuredAnswer(result);
    if (!answer) {
        const ClaudeCLIError &error = answer.error();
        FUZZ_CHECK(error.kind == ClaudeCLIError::Kind::failed || error.kind == ClaudeCLIError::Kind::unreadableAnswer);
        if (error.kind == ClaudeCLIError::Kind::failed) {
            FUZZ_CHECK(graphemeCount(error.text) <= 300);
            FUZZ_CHECK(trimmedWithLineBreaks(error.text) == error.text || graphemeCount(error.text) == 300);
        }
        return 0;
    }
    FUZZ_CHECK(result.exitCode == 0);
    FUZZ_CHECK(!answer->isEmpty());
    // Either a JSON value encoded again, or a braced span of the result.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + *answer + "]");
    FUZZ_CHECK(wrapped.isArray() || (answer->startsWith('{') && answer->endsWith('}')));
    return 0;
}
