// Any bytes as the HTML body of an entry announcement, read into the blocks the dialog lays out.
//
// Invariants checked on every input:
// - reading never crashes or stalls, and takes time linear in the input (hostile nesting is
//   cut before the parser, see markup_bound);
// - lists and containers nest no deeper than entryMessageDeepestBlock;
// - every run's link points into its paragraph's links, and every link is an https address
//   without user information;
// - a line break run holds exactly one line separator and no style; only paragraphs hold runs;
// - a picture holds no children and no runs.
#include "core/state/app_config.h"
#include "news/entry_message_markup.h"

#include <QUrl>

#include <cstdint>
#include <cstdlib>

using namespace korvath;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void inspect(const EntryMessageBlock &block, int depth)
{
    check(depth <= entryMessageDeepestBlock + 1);
    switch (block.kind) {
    case EntryMessageBlock::Kind::Paragraph:
        check(block.children.isEmpty());
        for (const EntryMessageRun &run : block.runs) {
            check(run.link >= -1 && run.link < block.links.size());
            if (run.lineBreak)
                check(run.text == QString(QChar::LineSeparator) && !run.bold && !run.italic && run.link == -1);
        }
        for (const QString &link : block.links) {
            const QUrl url(link);
            check(url.isValid() && url.scheme() == QLatin1String("https") && url.userInfo().isEmpty());
        }
        return;
    case EntryMessageBlock::Kind::Picture:
        check(block.children.isEmpty() && block.runs.isEmpty());
        return;
    case EntryMessageBlock::Kind::List:
    case EntryMessageBlock::Kind::Column:
        check(block.runs.isEmpty() && block.links.isEmpty());
        for (const EntryMessageBlock &child : block.children)
            inspect(child, depth + 1);
        return;
    }
    check(false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    AppConfig config = AppConfig::fromBuild();
    config.publicSiteOrigin = QStringLiteral("https://www.korvath.example");
    AppConfig::setCurrent(config);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const EntryMessageBlock &block : parseEntryMessage(html))
        inspect(block, 0);
    return 0;
}
