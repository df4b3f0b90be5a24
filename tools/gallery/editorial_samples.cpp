// Samples of the editorial desk: the rich-text editor over a sample article, editable and
// read-only.
#include "gallery_book.h"

#include "editorial/article_editor_controller.h"
#include "editorial/article_rich_editor.h"

namespace korvath::gallery {

namespace {

using namespace Qt::StringLiterals;

const QString sampleArticle =
    u"<h2>پیروزی ارزشمند تاروان در دیدار خانگی</h2>"
    "<p style=\"text-align:justify\">تاروان با <strong>دو گل</strong> مقابل حریف سرسخت خود به برتری رسید و فاصله‌اش را با "
    "صدر جدول کم کرد. <a href=\"https://www.korvath.example/post/1001\">گزارش کامل بازی</a> را بخوانید.</p>"
    "<h3>نکته‌های بازی</h3>"
    "<ul><li>گل اول در دقیقهٔ <em>۲۳</em></li><li>گل دوم از روی ضربهٔ ایستگاهی</li></ul>"
    "<ol><li>مالکیت توپ: ۵۸ درصد</li><li>شوت در چارچوب: ۷</li></ol>"
    "<blockquote><p><span style=\"color:#0859b9\">«بازیکنان امروز همه‌چیزشان را گذاشتند.»</span></p></blockquote>"
    "<hr><p style=\"text-align:center\">پایان گزارش</p>"_s;

// The editor with a controller of its own (the controller goes with the editor).
QWidget *editorSample(bool enabled)
{
    auto *holder = new QWidget;
    auto *controller = new ArticleEditorController(sampleArticle, holder);
    ArticleRichEditorOptions options;
    options.enabled = enabled;
    options.allowImages = true;
    auto *editor = new ArticleRichEditor(controller, nullptr, options);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    return holder;
}

} // namespace

void addEditorialSamples(GalleryBook &book)
{
    book.add(u"ویرایشگر"_s, u"ArticleRichEditor"_s, [] { return editorSample(true); }, QSize(460, 0));
    book.add(u"ویرایشگر"_s, u"ArticleRichEditor disabled"_s, [] { return editorSample(false); }, QSize(460, 0));
}

} // namespace korvath::gallery
