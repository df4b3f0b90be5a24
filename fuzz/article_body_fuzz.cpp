// Any bytes as an article body: the walker must neither crash, leak nor stall, and what it
// gives back must keep its promises.
#include "core/state/app_config.h"
#include "news/aparat_links.h"
#include "news/article_body.h"

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    korvath::AppConfig config = korvath::AppConfig::fromBuild();
    config.videoHost = u"aparat.example"_s;
    config.videoHostWww = u"www.aparat.example"_s;
    korvath::AppConfig::setCurrent(config);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<korvath::ArticleBodyBlock> blocks = korvath::parseArticleBody(html);
    for (const korvath::ArticleBodyBlock &block : blocks) {
        switch (block.kind) {
        case korvath::ArticleBodyBlock::Kind::Text:
            // Text blocks are never blank and never carry the blanks around them.
            check(!block.value.isEmpty());
            check(block.value == block.value.trimmed());
            check(block.alt.isEmpty());
            break;
        case korvath::ArticleBodyBlock::Kind::Video:
        case korvath::ArticleBodyBlock::Kind::Picture:
            check(!block.heading);
            break;
        case korvath::ArticleBodyBlock::Kind::Cut:
            // Only ever the last block.
            check(&block == &blocks.constLast());
            check(block.value.isEmpty() && !block.heading);
            break;
        }
    }
    // The same input read as an embed address: either no id or a well-formed one.
    if (const std::optional<QString> id = korvath::aparatIdFromEmbed(html))
        check(korvath::isAparatVideoId(*id));
    return 0;
}
