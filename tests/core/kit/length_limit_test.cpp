// A field with a length limit says so: a paste past the limit is cut and a line tells it until
// the next edit, a stored text past the limit says it is longer, and the count shows near the
// limit (always where asked); text set from code is cut without a word. On every kind of input
// the kit limits: a line edit, a multi-line field, a rich text editor; in UTF-16 units, or in
// characters as the reader sees them.
#include "core/kit/form_text_field.h"
#include "core/kit/length_limit.h"
#include "core/kit/text_block.h"
#include "test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// One input of a kind in a shown window, its limit's note placed under it.
struct LimitStage
{
    LimitStage(const QString &kind, int limit)
    {
        auto *column = new QVBoxLayout(&window);
        if (kind == u"line"_s)
            input = new QLineEdit;
        else if (kind == u"lines"_s)
            input = new QPlainTextEdit;
        else
            input = new QTextEdit;
        if (auto *rich = qobject_cast<QTextEdit *>(input))
            rich->setAcceptRichText(false);
        column->addWidget(input);
        this->limit = new LengthLimit(input, limit);
        column->addWidget(this->limit->note());
        window.resize(460, 400);
    }

    QString text() const { return limit->text(); }
    // Puts the caret at a place in the text.
    void caretAt(int position)
    {
        if (auto *line = qobject_cast<QLineEdit *>(input)) {
            line->setCursorPosition(position);
        } else if (auto *lines = qobject_cast<QPlainTextEdit *>(input)) {
            QTextCursor cursor = lines->textCursor();
            cursor.setPosition(position);
            lines->setTextCursor(cursor);
        } else {
            auto *rich = static_cast<QTextEdit *>(input);
            QTextCursor cursor = rich->textCursor();
            cursor.setPosition(position);
            rich->setTextCursor(cursor);
        }
    }
    // Deletes the character before the caret of a multi-line input, whole.
    void removeCharacterBeforeCaret()
    {
        const auto remove = [](auto *edit) {
            QTextCursor cursor = edit->textCursor();
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            edit->setTextCursor(cursor);
        };
        if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
            remove(lines);
        else
            remove(static_cast<QTextEdit *>(input));
    }
    // What the reader sees under the field: the line, the count.
    QString line() const { return limit->lineBlock()->isVisibleTo(&window) ? limit->lineBlock()->text() : QString(); }
    QString count() const { return limit->countBlock()->isVisibleTo(&window) ? limit->countBlock()->text() : QString(); }

    QWidget window;
    QWidget *input = nullptr;
    LengthLimit *limit = nullptr;
};

void paste(QWidget *input, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

class LengthLimitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void aPastePastTheLimitIsCutAndSaid_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a line edit") << u"line"_s;
        QTest::newRow("a multi-line field") << u"lines"_s;
        QTest::newRow("a rich text editor") << u"rich"_s;
    }

    // 5,000 characters pasted into a field of 2,000 between what was typed: the end of the
    // paste goes, what stood after it stays, and the field says so until the next edit.
    void aPastePastTheLimitIsCutAndSaid()
    {
        QFETCH(QString, kind);
        LimitStage stage(kind, 2000);
        stage.window.show();
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.input->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(stage.input, u"start stop"_s);
        QCOMPARE(stage.line(), QString());
        QCOMPARE(stage.count(), QString());
        stage.caretAt(5);
        paste(stage.input, QString(5000, u'ب'));
        QCOMPARE(stage.text().size(), 2000);
        QCOMPARE(stage.text(), u"start"_s + QString(1990, u'ب') + u" stop"_s);
        QVERIFY(stage.limit->wasCut());
        QCOMPARE(stage.line(), u"متن از سقف ۲,۰۰۰ نویسه بلندتر بود و کوتاه شد."_s);
        QCOMPARE(stage.count(), u"۲,۰۰۰ / ۲,۰۰۰"_s);
        // Let the edit end; the next one takes the line away and counts down.
        QCoreApplication::processEvents();
        QTest::keyClick(stage.input, Qt::Key_Backspace);
        QCOMPARE(stage.text().size(), 1999);
        QCOMPARE(stage.line(), QString());
        QCOMPARE(stage.count(), u"۱,۹۹۹ / ۲,۰۰۰"_s);
        // A key at the limit is refused, and said.
        QTest::keyClicks(stage.input, u"pp"_s);
        QCOMPARE(stage.text().size(), 2000);
        QCOMPARE(stage.line(), LengthLimit::cutText(2000));
    }

    void whatTheNoteSays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("setting"); // "code", "stored", "typed" or "always"
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("count");
        const QString over = u"این متن از سقف ۶۰ نویسه بلندتر است."_s;
        for (const QString &kind : {u"line"_s, u"lines"_s}) {
            const QByteArray k = kind.toLatin1();
            QTest::addRow("%s: set from code past the limit, cut without a word", k.constData())
                << kind << 60 << u"code"_s << 100 << 60 << QString() << u"۶۰ / ۶۰"_s;
            QTest::addRow("%s: a stored text past the limit says so", k.constData())
                << kind << 60 << u"stored"_s << 70 << 70 << over << u"۷۰ / ۶۰"_s;
            QTest::addRow("%s: below nine tenths, no count", k.constData())
                << kind << 60 << u"typed"_s << 53 << 53 << QString() << QString();
            QTest::addRow("%s: from nine tenths, the count", k.constData())
                << kind << 60 << u"typed"_s << 54 << 54 << QString() << u"۵۴ / ۶۰"_s;
            QTest::addRow("%s: a code's short limit, no count", k.constData())
                << kind << 10 << u"typed"_s << 10 << 10 << QString() << QString();
            QTest::addRow("%s: counted always where asked", k.constData())
                << kind << 10 << u"always"_s << 0 << 0 << QString() << u"۰ / ۱۰"_s;
        }
    }

    void whatTheNoteSays()
    {
        QFETCH(QString, kind);
        QFETCH(int, limit);
        QFETCH(QString, setting);
        QFETCH(int, length);
        QFETCH(int, kept);
        QFETCH(QString, line);
        QFETCH(QString, count);
        LimitStage stage(kind, limit);
        stage.window.show();
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        const QString text(length, u'a');
        if (setting == u"code"_s) {
            stage.limit->setText(text);
        } else if (setting == u"stored"_s) {
            stage.limit->showStoredText(text);
        } else if (setting == u"always"_s) {
            stage.limit->setCount(LengthLimit::Count::Always);
        } else {
            stage.input->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(stage.input, text);
        }
        QCOMPARE(stage.text().size(), kept);
        QVERIFY(!stage.limit->wasCut());
        QCOMPARE(stage.line(), line);
        QCOMPARE(stage.count(), count);
    }

    void charactersAreCountedAsTheyAreSeen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("character"); // one user-perceived character of several code units
        const QString marked = u"بِ"_s;
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
        QTest::newRow("a multi-line field, a letter with its mark") << u"lines"_s << marked;
        QTest::newRow("a rich text editor, a letter with its mark") << u"rich"_s << marked;
        QTest::newRow("a multi-line field, an emoji sequence") << u"lines"_s << family;
    }

    // A limit in user-perceived characters: the count and the cut count what the reader sees, a
    // paste loses the end of what was put in, never a part of a character, and the line says so.
    void charactersAreCountedAsTheyAreSeen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, character);
        LimitStage stage(kind, 0);
        stage.limit->setUnit(LengthLimit::Unit::Characters);
        stage.limit->setLimit(100);
        stage.window.show();
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.input->setFocus(Qt::OtherFocusReason);
        // 90 characters, more code units than the limit: counted from nine tenths, nothing cut.
        stage.limit->setText(character.repeated(90));
        QCOMPARE(stage.text(), character.repeated(90));
        QCOMPARE(stage.count(), u"۹۰ / ۱۰۰"_s);
        QCOMPARE(stage.line(), QString());
        stage.limit->setText(u"start stop"_s);
        stage.caretAt(5);
        paste(stage.input, character.repeated(150));
        QCOMPARE(stage.text(), u"start"_s + character.repeated(90) + u" stop"_s);
        QCOMPARE(LengthLimit::length(stage.text(), LengthLimit::Unit::Characters), 100);
        QVERIFY(stage.limit->wasCut());
        QCOMPARE(stage.line(), LengthLimit::cutText(100));
        QCOMPARE(stage.count(), u"۱۰۰ / ۱۰۰"_s);
        // One character fewer; then two pasted at the limit: one stays, whole, and it is said.
        QCoreApplication::processEvents();
        stage.removeCharacterBeforeCaret();
        QCOMPARE(stage.count(), u"۹۹ / ۱۰۰"_s);
        QCOMPARE(stage.line(), QString());
        paste(stage.input, character + character);
        QCOMPARE(stage.text(), u"start"_s + character.repeated(90) + u" stop"_s);
        QCOMPARE(stage.line(), LengthLimit::cutText(100));
    }

    void aNewLimitUnderTheText_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("cut without a word") << false;
        QTest::newRow("kept whole and said") << true;
    }

    // A limit that comes after the text was written: cut from code, or kept as a stored text is,
    // said, and only shortened from then on.
    void aNewLimitUnderTheText()
    {
        QFETCH(bool, kept);
        LimitStage stage(u"lines"_s, 0);
        stage.limit->setUnit(LengthLimit::Unit::Characters);
        stage.window.show();
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.input->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(stage.input, QString(70, u'a'));
        stage.limit->setLimit(60, kept ? LengthLimit::Past::Kept : LengthLimit::Past::Cut);
        QCOMPARE(stage.text().size(), kept ? 70 : 60);
        QVERIFY(!stage.limit->wasCut());
        QCOMPARE(stage.line(), kept ? LengthLimit::overText(60) : QString());
        QCOMPARE(stage.count(), kept ? u"۷۰ / ۶۰"_s : u"۶۰ / ۶۰"_s);
        if (!kept)
            return;
        QTest::keyClick(stage.input, Qt::Key_Backspace);
        QTest::keyClicks(stage.input, u"bb"_s);
        QCOMPARE(stage.text(), QString(69, u'a'));
        QCOMPARE(stage.line(), LengthLimit::overText(60));
    }

    // The form field of the kit places the note under its input and announces the text as kept.
    void theFormFieldSaysItToo()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new FormTextField(u"دیدگاه"_s, 4);
        field->setMaxLength(100);
        column->addWidget(field);
        column->addStretch(1);
        window.resize(460, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, test::waitCapMs));
        QSignalSpy changed(field, &FormTextField::textChanged);
        field->input()->setFocus(Qt::OtherFocusReason);
        paste(field->input(), QString(300, u'ن'));
        QCOMPARE(field->text().size(), 100);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString().size(), 100);
        QVERIFY(field->lengthLimit()->note()->isVisibleTo(field));
        QCOMPARE(field->lengthLimit()->lineBlock()->text(), LengthLimit::cutText(100));
        // Under the input, once laid out.
        KORVATH_TRY_VERIFY(field->lengthLimit()->note()->geometry().top() > field->input()->geometry().bottom());
    }
};

KORVATH_TEST_MAIN(LengthLimitTest)
#include "length_limit_test.moc"
