// Times the editor's sanitiser (safeEditorHtml) against the npm package sanitize-html under
// Node, with the same allow-list, on three inputs: the editor's own markup (an ordinary post as
// the editor writes it), a 2 MB document pasted from a word processor and a hostile mix.
//
// The sides take turns, round after round: our sanitiser in a fresh process, sanitize-html in
// one Node process that was warmed on every input for three seconds first, and our sanitiser in
// a fresh process that sanitised a 2 MB document before (so that it runs on whatever that left in
// the allocator). Each turn runs its input repeatedly for a while and gives the median time of
// one call; the table shows the median and the range of the turns, and the ratio of their
// medians. sanitize-html is given our allow-list and our rule for addresses. Our output must be
// the same in both of our processes; it is compared with sanitize-html's once both are read back
// and written in one canonical form (sanitize-html reads markup with another parser, not as a
// browser does, so malformed input may differ; the first difference is shown).
// Node and the package come from the build tree (KORVATH_BENCH=1 scripts/install-deps).
// With --large, ten megabytes of each kind of markup then go once through the sanitiser, the
// editor's reader and the whole editor, to show that the time stays bounded.
//
//   bench_safe_html [--npm DIR] [--rounds N] [--seconds S] [--large]
//   (pin it to idle processors for steady figures: taskset -c 2,3 bench_safe_html)

#include "bench_report.h"

#include "editorial/article_editor_controller.h"
#include "editorial/editor_html.h"
#include "editorial/html_fragment.h"
#include "editorial/rich_text_controller.h"
#include "editorial/safe_html.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace korvath::bench;
using Clock = std::chrono::steady_clock;

// What the editor itself writes: settled markup.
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

struct Case
{
    const char *label;
    QString html;
    double target; // ours at least this many times as fast
};

std::vector<Case> cases()
{
    return {
        {"editor's own markup", ordinaryPost(), 10},
        {"pasted 2 MB document", pastedDocument(), 3},
        {"hostile mix", hostileMix(), 1},
    };
}

// One turn of a side: the median time of one call over a burst of calls.
struct Turn
{
    double medianMs = 0;
    double firstMs = 0;
    int calls = 0;
    bool ok = false;
};

// Runs in the child: the case over and over for the given time, the first call on its own.
int runChild(int index, bool afterLargeDocument, double seconds, const QString &outputPath)
{
    const std::vector<Case> all = cases();
    if (index < 0 || index >= int(all.size()))
        return 2;
    const QString &html = all[size_t(index)].html;
    qsizetype sink = 0;
    if (afterLargeDocument)
        sink += korvath::safeEditorHtml(pastedDocument()).size();
    std::vector<double> calls;
    QString output;
    const auto start = Clock::now();
    do {
        const auto before = Clock::now();
        output = korvath::safeEditorHtml(html);
        calls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        sink += output.size();
    } while (calls.size() < 3 || std::chrono::duration<double>(Clock::now() - start).count() < seconds);
    QFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(output.toUtf8()) < 0)
        return 1;
    const double first = calls.front();
    std::printf("%.6f %.6f %d %lld\n", spreadOf(calls).median, first, int(calls.size()), static_cast<long long>(sink));
    return 0;
}

Turn ourTurn(int index, bool afterLargeDocument, double seconds, const QString &outputPath)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {u"--child"_s, QString::number(index), afterLargeDocument ? u"after"_s : u"fresh"_s,
                 QString::number(seconds), outputPath});
    Turn turn;
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "our child process failed: %s\n", child.readAllStandardError().constData());
        return turn;
    }
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' ');
    if (fields.size() < 3)
        return turn;
    turn.medianMs = fields.at(0).toDouble();
    turn.firstMs = fields.at(1).toDouble();
    turn.calls = fields.at(2).toInt();
    turn.ok = true;
    return turn;
}

const char *sanitizeScript = R"JS(
const sanitize = require(process.argv[2]);
const fs = require('fs');
const readline = require('readline');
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
  // Our rule for link and picture addresses: an https address with a host and no user
  // information, a path under one '/', or a fragment.
  transformTags: { a: keepSafeReference('href'), img: keepSafeReference('src') },
};
function safeReference(value) {
  const trimmed = value.replace(/^[\x00-\x20]+|[\x00-\x20]+$/g, '');
  if (!trimmed || /[\\\s\x00-\x1f\x7f-\x9f]/.test(trimmed)) return null;
  if (trimmed.startsWith('#')) return trimmed;
  if (trimmed.startsWith('/')) return trimmed.startsWith('//') ? null : trimmed;
  const address = /^https:\/\/([^\/?#]*)/i.exec(trimmed);
  return address && address[1] && !address[1].includes('@') ? trimmed : null;
}
function keepSafeReference(name) {
  return (tagName, attribs) => {
    const kept = Object.assign({}, attribs);
    const safe = name in kept ? safeReference(kept[name]) : null;
    if (safe === null) delete kept[name]; else kept[name] = safe;
    return { tagName, attribs: kept };
  };
}
const inputs = process.argv.slice(3).map((file) => fs.readFileSync(file, 'utf8'));
function burst(html, seconds) {
  const calls = [];
  let output = '';
  const start = process.hrtime.bigint();
  do {
    const before = process.hrtime.bigint();
    output = sanitize(html, options);
    calls.push(Number(process.hrtime.bigint() - before) / 1e6);
  } while (calls.length < 3 || Number(process.hrtime.bigint() - start) / 1e9 < seconds);
  calls.sort((a, b) => a - b);
  const n = calls.length;
  const median = n % 2 ? calls[(n - 1) / 2] : (calls[n / 2 - 1] + calls[n / 2]) / 2;
  return { median, calls: n, output };
}
const lines = readline.createInterface({ input: process.stdin });
lines.on('line', (line) => {
  const [command, index, seconds, outputPath] = line.trim().split(' ');
  const result = burst(inputs[Number(index)], Number(seconds));
  if (command === 'run')
    fs.writeFileSync(outputPath, result.output);
  console.log(result.median.toFixed(6) + ' ' + result.calls);
});
)JS";

// sanitize-html in one Node process that lives through all rounds.
class NodeSide
{
public:
    bool start(const QString &node, const QString &script, const QString &package, const QStringList &inputs)
    {
        m_process.start(node, QStringList{script, package} + inputs);
        return m_process.waitForStarted(30000);
    }

    Turn turn(int index, double seconds, const QString &outputPath = {})
    {
        const QString command = outputPath.isEmpty() ? u"warm %1 %2\n"_s.arg(index).arg(seconds)
                                                     : u"run %1 %2 %3\n"_s.arg(index).arg(seconds).arg(outputPath);
        m_process.write(command.toUtf8());
        Turn turn;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(600000)) {
                std::fprintf(stderr, "sanitize-html under node failed: %s\n", m_process.readAllStandardError().constData());
                return turn;
            }
        }
        const QStringList fields = QString::fromLatin1(m_process.readLine()).simplified().split(u' ');
        turn.medianMs = fields.value(0).toDouble();
        turn.calls = fields.value(1).toInt();
        turn.ok = turn.calls > 0;
        return turn;
    }

    ~NodeSide()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

private:
    QProcess m_process;
};

// Markup written in one form for comparing two sanitisers: what the HTML parser reads, elements
// with their attributes in name order, style declarations without spaces around their parts,
// runs of white space as one space.
void appendCanonical(QString &out, const GumboNode *node)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
        out += korvath::htmlText(node);
        return;
    }
    if (!korvath::isHtmlElement(node))
        return;
    const GumboElement &element = node->v.element;
    const bool root = element.tag == GUMBO_TAG_HTML;
    if (!root) {
        QStringList attributes;
        for (unsigned int i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            QString value = QString::fromUtf8(attribute->value);
            if (qstrcmp(attribute->name, "style") == 0) {
                QStringList declarations;
                for (const QString &declaration : value.split(u';', Qt::SkipEmptyParts)) {
                    const QString name = declaration.section(u':', 0, 0).trimmed();
                    const QString setting = declaration.section(u':', 1).trimmed();
                    if (!name.isEmpty())
                        declarations.append(name + u':' + setting);
                }
                value = declarations.join(u';');
            }
            attributes.append(QString::fromUtf8(attribute->name) + u"=\"" + value + u'"');
        }
        attributes.sort();
        out += u'<' + QString::fromUtf8(gumbo_normalized_tagname(element.tag));
        for (const QString &attribute : attributes)
            out += u' ' + attribute;
        out += u'>';
    }
    for (unsigned int i = 0; i < element.children.length; ++i)
        appendCanonical(out, static_cast<const GumboNode *>(element.children.data[i]));
    if (!root)
        out += u"</"_s + QString::fromUtf8(gumbo_normalized_tagname(element.tag)) + u'>';
}

QString canonical(const QString &html)
{
    const korvath::HtmlFragment fragment(html);
    QString out;
    if (fragment.root())
        appendCanonical(out, fragment.root());
    return out.simplified();
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "same" or where the two first differ.
QString comparison(const QString &ours, const QString &theirs)
{
    if (ours == theirs)
        return u"same"_s;
    qsizetype at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at])
        ++at;
    const qsizetype from = qMax<qsizetype>(0, at - 30);
    return u"differ from character %1 (of %2 and %3): ours «%4» theirs «%5»"_s.arg(at)
        .arg(ours.size())
        .arg(theirs.size())
        .arg(ours.mid(from, 80), theirs.mid(from, 80));
}

void largeInputs()
{
    // Ten megabytes of each kind, once, through the sanitiser and through the editor's reader:
    // the time stays bounded whatever the markup.
    qsizetype sink = 0;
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
    if (sink == 0)
        std::printf("(nothing sanitised)\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 6 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication application(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]).toInt(), qstrcmp(argv[3], "after") == 0,
                        QString::fromLocal8Bit(argv[4]).toDouble(), QString::fromLocal8Bit(argv[5]));
    }
    // The editor's document lays out text; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    auto option = [&](const QString &name, const QString &fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
    };
    const QString npm = option(u"--npm"_s, QString::fromLocal8Bit(KORVATH_NPM_DIR));
    const int rounds = qMax(7, option(u"--rounds"_s, u"7"_s).toInt());
    const double seconds = option(u"--seconds"_s, u"0.5"_s).toDouble();

    printMachineLoad("before");
    const std::vector<Case> all = cases();
    QTemporaryDir folder;
    QStringList inputs;
    for (size_t i = 0; i < all.size(); ++i) {
        const QString path = folder.filePath(u"input-%1.html"_s.arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(all[i].html.toUtf8()) < 0)
            return 1;
        inputs.append(path);
    }

    const QString node = QStandardPaths::findExecutable(u"node"_s);
    const QString package = QDir(npm).filePath(u"sanitize-html"_s);
    std::unique_ptr<NodeSide> theirs;
    if (!node.isEmpty() && QDir(package).exists()) {
        const QString script = folder.filePath(u"sanitize.js"_s);
        QFile scriptFile(script);
        if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(sanitizeScript) < 0)
            return 1;
        scriptFile.close();
        theirs = std::make_unique<NodeSide>();
        if (!theirs->start(node, script, package, inputs))
            theirs.reset();
    }
    if (!theirs)
        std::fprintf(stderr, "node or sanitize-html (under %s) is missing: only our figures follow\n", qPrintable(npm));
    else
        for (size_t i = 0; i < all.size(); ++i)
            theirs->turn(int(i), 3.0); // warmed for three seconds on each input

    struct Samples
    {
        std::vector<double> fresh, after, node, firstFresh;
    };
    std::vector<Samples> samples(all.size());
    bool stable = true;
    std::vector<QString> ourOutputs(all.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < all.size(); ++i) {
            const QString freshPath = folder.filePath(u"ours-fresh-%1.html"_s.arg(i));
            const QString afterPath = folder.filePath(u"ours-after-%1.html"_s.arg(i));
            const Turn fresh = ourTurn(int(i), false, seconds, freshPath);
            const Turn node = theirs ? theirs->turn(int(i), seconds, folder.filePath(u"theirs-%1.html"_s.arg(i))) : Turn{};
            const Turn after = ourTurn(int(i), true, seconds, afterPath);
            if (!fresh.ok || !after.ok)
                return 1;
            samples[i].fresh.push_back(fresh.medianMs);
            samples[i].firstFresh.push_back(fresh.firstMs);
            samples[i].after.push_back(after.medianMs);
            if (node.ok)
                samples[i].node.push_back(node.medianMs);
            const QString output = readText(freshPath);
            if (output != readText(afterPath) || (round > 0 && output != ourOutputs[i]))
                stable = false;
            ourOutputs[i] = output;
        }
    }

    std::printf("\n%d rounds, each side's turn a burst of calls for %.1f s; ms per call, median [range] of the turns\n",
                rounds, seconds);
    std::printf("%-21s %9s %22s %22s %22s %8s %8s %7s\n", "input", "bytes", "ours, fresh process",
                "ours, after 2 MB", "sanitize-html", "fresh", "after", "target");
    bool met = true;
    for (size_t i = 0; i < all.size(); ++i) {
        const Spread fresh = spreadOf(samples[i].fresh);
        const Spread after = spreadOf(samples[i].after);
        const Spread node = spreadOf(samples[i].node);
        const double freshRatio = node.count ? node.median / fresh.median : 0;
        const double afterRatio = node.count ? node.median / after.median : 0;
        const bool caseMet = node.count && freshRatio >= all[i].target && afterRatio >= all[i].target;
        met = met && caseMet;
        std::printf("%-21s %9lld %22s %22s %22s %7.2fx %7.2fx %5.0fx%s\n", all[i].label,
                    static_cast<long long>(all[i].html.toUtf8().size()), qPrintable(describe(fresh, QString(), 3)),
                    qPrintable(describe(after, QString(), 3)), qPrintable(describe(node, QString(), 3)), freshRatio, afterRatio,
                    all[i].target, node.count ? (caseMet ? "" : "  <-- missed") : "");
    }
    for (size_t i = 0; i < all.size(); ++i) {
        std::printf("%-21s first call in a fresh process: %s ms\n", all[i].label,
                    qPrintable(describe(spreadOf(samples[i].firstFresh), QString(), 3)));
    }
    if (theirs)
        std::printf("targets met: %s\n", met ? "all" : "NOT ALL");
    std::printf("\nour output in every process the same: %s\n", stable ? "yes" : "NO");
    for (size_t i = 0; i < all.size() && theirs; ++i) {
        const QString theirsOutput = readText(folder.filePath(u"theirs-%1.html"_s.arg(i)));
        std::printf("%-21s ours %lld characters, sanitize-html %lld; read back: %s\n", all[i].label,
                    static_cast<long long>(ourOutputs[i].size()), static_cast<long long>(theirsOutput.size()),
                    qPrintable(comparison(canonical(ourOutputs[i]), canonical(theirsOutput))));
    }
    printMachineLoad("after");
    theirs.reset();
    if (arguments.contains(u"--large"_s))
        largeInputs();
    return stable ? 0 : 1;
}
