// Times the editor's sanitiser (safeEditorHtml) against the npm package sanitize-html under
// Node, with the same allow-list, on the same three inputs: an ordinary post, a large document
// pasted from a word processor and a hostile mix. Both sides run each input repeatedly for at
// least a second after a warm-up and report megabytes (of input) per second; the ratio is
// ours over theirs. Then ten megabytes of each kind of markup once through the sanitiser, the
// editor's reader and the whole editor (reading and loading its document), to show the time
// stays bounded. Node and the package come from the build tree (KORVATH_BENCH=1
// scripts/install-deps); without them only our figures are printed.
//
//   bench_safe_html [--npm DIR]

#include "editorial/article_editor_controller.h"
#include "editorial/editor_html.h"
#include "editorial/rich_text_controller.h"
#include "editorial/safe_html.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

constexpr double kSeconds = 1.0;
qsizetype sink = 0;

QString ordinaryPost()
{
    const QString paragraph =
        u"<p style=\"text-align:justify\">تاروان در دیداری پرتماشاگر با <strong>دو گل</strong> از سد حریف گذشت؛ گل نخست "
        "در دقیقهٔ ۲۳ و <a href=\"https://www.korvath.example/post/1001\">گل دوم</a> در دقیقهٔ ۷۱ به ثمر رسید.</p>"_s;
    return u"<h2>پیروزی ارزشمند تاروان در دیدار خانگی</h2>"_s + paragraph.repeated(12)
        + u"<p style=\"text-align:center\"><img src=\"/files/cms/news/1001.jpg\" alt=\"شادی بازیکنان\"></p>"
          "<ul><li>مالکیت توپ: ۵۸ درصد</li><li>شوت در چارچوب: ۷</li></ul>"
          "<blockquote><p><span style=\"color:#0859b9\">«بازیکنان امروز همه‌چیزشان را گذاشتند.»</span></p></blockquote>"_s;
}

// What a word processor puts on the clipboard: classes, fonts, conditional comments, empty
// paragraphs, tables.
QString pastedDocument()
{
    const QString paragraph =
        u"<p class=MsoNormal dir=RTL style='margin:0cm;text-align:justify;direction:rtl;unicode-bidi:embed'>"
        "<span lang=FA style='font-size:13.0pt;font-family:\"B Nazanin\";mso-bidi-language:FA'>گزارش کامل دیدار"
        " هفتهٔ دوازدهم لیگ که در آن <b>تاروان</b> با ترکیبی تازه به میدان رفت و <i>در نیمهٔ دوم</i> بازی را در دست"
        " گرفت.<o:p></o:p></span></p>\n<!--[if !supportLists]--><p class=MsoListParagraph style='mso-list:l0 level1 lfo1'>"
        "<span style='color:#1F3864'>نکتهٔ نخست بازی</span></p><!--[endif]-->\n"_s;
    const QString table =
        u"<table class=MsoTableGrid border=1 cellspacing=0 cellpadding=0 style='border-collapse:collapse'><tr>"
        "<td width=200 valign=top style='width:150pt;border:solid windowtext 1.0pt'><p class=MsoNormal>دقیقه</p></td>"
        "<td width=200 valign=top><p class=MsoNormal><span style='font-family:Tahoma'>رویداد</span></p></td></tr></table>\n"_s;
    return QString(paragraph.repeated(8) + table).repeated(400);
}

// Markup meant to get past a sanitiser or to stall it.
QString hostileMix()
{
    QString mix;
    const QString tricks =
        u"<script>alert(1)</script><img src=x onerror=alert(1)><a href=\"javascript:alert(1)\">a</a>"
        "<a href=\" &#106;avascript:alert(1)\">b</a><a href=\"//evil.example/\">c</a><a href=\"https://u@evil.example/\">d</a>"
        "<svg><style><img src=x onerror=alert(1)></style></svg><math><mtext><table><mglyph><style><img src=x>"
        "</style></mglyph></table></mtext></math><noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>"
        "<iframe srcdoc=\"<script>alert(1)</script>\"></iframe><form><input autofocus onfocus=alert(1)></form>"
        "<p style=\"color:red;background:url(javascript:alert(1));behavior:url(x)\">e</p><!-- <script> -->"
        "<template><script>alert(1)</script></template><base href=\"https://evil.example/\">"
        "<div style=\"text-align:center;direction:rtl\" onclick=\"alert(1)\"><span>f</span></div>\n"_s;
    mix += tricks.repeated(300);
    mix += u"<div>"_s.repeated(2000) + u"deep"_s + u"</div>"_s.repeated(2000);
    mix += u"<b><i><u><s>"_s.repeated(500) + u"formatting"_s;
    return mix;
}

struct Measure
{
    double megabytesPerSecond = 0;
    int rounds = 0;
};

Measure measureOurs(const QString &html)
{
    const double megabytes = double(html.toUtf8().size()) / 1e6;
    sink += korvath::safeEditorHtml(html).size(); // warm up
    Measure measure;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < kSeconds || measure.rounds < 3) {
        sink += korvath::safeEditorHtml(html).size();
        ++measure.rounds;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    measure.megabytesPerSecond = megabytes * measure.rounds / elapsed;
    return measure;
}

const char *sanitizeScript = R"JS(
const sanitize = require(process.argv[2]);
const fs = require('fs');
const colour = /^(#[a-fA-F0-9]{3,8}|rgba?\([0-9.,\s]+\)|[a-zA-Z]+)$/;
const blockAttributes = ['dir', 'align', 'style'];
const options = {
  allowedTags: ['p', 'br', 'strong', 'b', 'em', 'i', 'u', 's', 'a', 'img', 'h2', 'h3', 'ul', 'ol', 'li',
                'blockquote', 'hr', 'span', 'div'],
  nonTextTags: ['script', 'style', 'iframe', 'object', 'embed', 'form', 'input', 'button', 'meta', 'link',
                'template', 'svg', 'math', 'noscript', 'noembed', 'noframes', 'frame', 'frameset', 'textarea',
                'select', 'option', 'optgroup', 'datalist', 'keygen', 'title', 'base', 'head', 'applet', 'xmp',
                'plaintext', 'audio', 'video', 'source', 'track', 'param', 'bgsound'],
  allowedAttributes: {
    a: ['href', 'title'], img: ['src', 'alt', 'title', 'width', 'height'],
    p: blockAttributes, div: blockAttributes, h2: blockAttributes, h3: blockAttributes, ul: blockAttributes,
    ol: blockAttributes, li: blockAttributes, blockquote: blockAttributes, hr: blockAttributes, span: blockAttributes,
  },
  allowedSchemes: ['https'],
  allowedSchemesAppliedToAttributes: ['href', 'src'],
  allowProtocolRelative: false,
  allowedStyles: { '*': { 'color': [colour], 'background-color': [colour],
                          'text-align': [/^(left|right|center|justify)$/], 'direction': [/^(rtl|ltr)$/] } },
};
for (const file of process.argv.slice(3)) {
  const html = fs.readFileSync(file, 'utf8');
  const megabytes = Buffer.byteLength(html) / 1e6;
  let sink = sanitize(html, options).length;
  let rounds = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  while (elapsed < 1.0 || rounds < 3) {
    sink += sanitize(html, options).length;
    rounds += 1;
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  }
  console.log((megabytes * rounds / elapsed).toFixed(3) + ' ' + rounds + ' ' + sink);
}
)JS";

} // namespace

int main(int argc, char *argv[])
{
    // The editor's document lays out text; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QString npm = QString::fromLocal8Bit(KORVATH_NPM_DIR);
    const QStringList arguments = application.arguments();
    if (const qsizetype at = arguments.indexOf(u"--npm"_s); at >= 0 && at + 1 < arguments.size())
        npm = arguments.at(at + 1);

    const std::vector<std::pair<QString, QString>> inputs{
        {u"ordinary post"_s, ordinaryPost()},
        {u"pasted document"_s, pastedDocument()},
        {u"hostile mix"_s, hostileMix()},
    };

    QTemporaryDir folder;
    QStringList files;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const QString path = folder.filePath(u"input-%1.html"_s.arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(inputs[i].second.toUtf8()) < 0)
            return 1;
        files.append(path);
    }

    std::vector<double> theirs(inputs.size(), 0);
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    const QString package = QDir(npm).filePath(u"sanitize-html"_s);
    if (!node.isEmpty() && QDir(package).exists()) {
        const QString script = folder.filePath(u"sanitize.js"_s);
        QFile scriptFile(script);
        if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(sanitizeScript) < 0)
            return 1;
        scriptFile.close();
        QProcess process;
        process.start(node, QStringList{script, package} + files);
        if (process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i < lines.size() && i < qsizetype(theirs.size()); ++i)
                theirs[std::size_t(i)] = lines.at(i).section(u' ', 0, 0).toDouble();
        } else {
            std::fprintf(stderr, "sanitize-html under node failed: %s\n", process.readAllStandardError().constData());
        }
    } else {
        std::fprintf(stderr, "node or sanitize-html (under %s) is missing: only our figures follow\n", qPrintable(npm));
    }

    std::printf("%-16s %10s %14s %14s %8s\n", "input", "bytes", "ours MB/s", "theirs MB/s", "ratio");
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Measure ours = measureOurs(inputs[i].second);
        const double ratio = theirs[i] > 0 ? ours.megabytesPerSecond / theirs[i] : 0;
        std::printf("%-16s %10lld %14.3f %14.3f %8.2f\n", qPrintable(inputs[i].first),
                    static_cast<long long>(inputs[i].second.toUtf8().size()), ours.megabytesPerSecond, theirs[i], ratio);
    }

    // Ten megabytes of each kind, once, through the sanitiser and through the editor's reader:
    // the time stays bounded whatever the markup.
    const std::vector<std::pair<QString, QString>> large{
        {u"pasted 10 MiB"_s, pastedDocument().repeated(5)},
        {u"nesting 10 MiB"_s, u"<div>"_s.repeated(2'000'000)},
        {u"formatting 10 MiB"_s, u"<b><i><u>"_s.repeated(1'200'000)},
        {u"attributes 10 MiB"_s, u"<p "_s + u"a=1 "_s.repeated(2'500'000) + u">x"_s},
    };
    std::printf("\n%-18s %10s %14s %14s %14s\n", "input", "bytes", "sanitise ms", "read ms", "editor ms");
    for (const auto &[label, html] : large) {
        const auto start = Clock::now();
        sink += korvath::safeEditorHtml(html).size();
        const auto sanitised = Clock::now();
        sink += korvath::editorLinesFromHtml(html).size();
        const auto read = Clock::now();
        {
            korvath::ArticleEditorController editor(html);
            sink += editor.controller()->length();
        }
        const auto loaded = Clock::now();
        std::printf("%-18s %10lld %14.0f %14.0f %14.0f\n", qPrintable(label), static_cast<long long>(html.toUtf8().size()),
                    std::chrono::duration<double, std::milli>(sanitised - start).count(),
                    std::chrono::duration<double, std::milli>(read - sanitised).count(),
                    std::chrono::duration<double, std::milli>(loaded - read).count());
    }
    return sink == 0 ? 1 : 0;
}
