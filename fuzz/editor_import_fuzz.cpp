// Any bytes read as a stored body into the editor's lines. Invariants:
// - it ends, without a crash, a leak or a stall;
// - there is at least one line; no text run is empty, none holds a line break, a tab, a
//   no-break space, a control character or an embed placeholder; every embed is alone on its
//   line; a picture's source is empty or passes the reference rule (a path without a scheme
//   made site-relative first: it then begins with "/"); so does every link;
// - the lines written as HTML pass the sanitiser unchanged, and that HTML read back (with the
//   same right-to-left normalisation) is the same document, change list for change list.
#include "editorial/editor_html.h"
#include "editorial/safe_html.h"

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkLines(const EditorLines &lines)
{
    check(!lines.isEmpty());
    for (const EditorLine &line : lines) {
        for (const EditorRun &run : line.runs) {
            if (run.isEmbed()) {
                check(line.runs.size() == 1 && run.text.isEmpty());
                if (run.embed.contains(EditorKey::image)) {
                    const QString source = run.embed.value(EditorKey::image).toString();
                    check(source.isEmpty() || safeHtmlReference(source) == source);
                }
            } else {
                check(!run.text.isEmpty());
                check(editorPlainText(run.text) == run.text);
            }
            if (run.attributes.contains(EditorKey::link)) {
                const QString link = run.attributes.value(EditorKey::link).toString();
                check(safeHtmlReference(link) == link);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    EditorLines lines = editorLinesFromHtml(html);
    checkLines(lines);
    normalisePersianLines(lines);
    const QString exported = editorHtmlFromLines(lines);
    check(safeEditorHtml(exported) == exported);
    EditorLines again = editorLinesFromHtml(exported);
    normalisePersianLines(again);
    check(editorDeltaText(again) == editorDeltaText(lines));
    return 0;
}
