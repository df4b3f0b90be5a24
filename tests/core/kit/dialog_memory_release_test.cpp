#include "core/kit/bottom_sheet.h"
#include "core/kit/dialog_memory_release.h"
#include "core/kit/kit_dialog.h"
#include "core/state/heap_release.h"

#include "fake_clock.h"
#include "test_main.h"

#include <QDialog>
#include <QPointer>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;

namespace {

enum class DialogKind { Kit, Sheet, OwnDialog };
// How a dialog goes: closed and deleted in the same turn, as the dialog service and the entry
// announcement leave theirs; closed and kept beyond the release; or deleted while still open.
enum class Ending { DeletedOnClose, DeletedAfterRelease, DeletedOpen };

QDialog *makeReleaseDialog(DialogKind kind, QWidget *window)
{
    switch (kind) {
    case DialogKind::Kit: {
        auto *dialog = new KitDialog(QStringLiteral("پرسش"), window);
        dialog->setMessage(QStringLiteral("متن پرسش"));
        dialog->addCancel();
        return dialog;
    }
    case DialogKind::Sheet:
        return new BottomSheet(QStringLiteral("گزینه‌ها"), {{QStringLiteral("یک"), {}, false}}, window);
    case DialogKind::OwnDialog:
        return new QDialog(window);
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(QList<DialogKind>)
Q_DECLARE_METATYPE(Ending)

class DialogMemoryReleaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void closedDialogsAskForOneRelease_data();
    void closedDialogsAskForOneRelease();
};

void DialogMemoryReleaseTest::initTestCase()
{
    DialogMemoryRelease::install();
}

void DialogMemoryReleaseTest::closedDialogsAskForOneRelease_data()
{
    QTest::addColumn<QList<DialogKind>>("kinds");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("releases");
    QTest::newRow("a kit dialog") << QList<DialogKind>{DialogKind::Kit} << Ending::DeletedOnClose << 1;
    // The entry announcement is a dialog of its own, outside the kit's classes.
    QTest::newRow("a dialog of its own") << QList<DialogKind>{DialogKind::OwnDialog} << Ending::DeletedOnClose << 1;
    QTest::newRow("three in one turn") << QList<DialogKind>{DialogKind::Kit, DialogKind::Sheet, DialogKind::OwnDialog}
                                       << Ending::DeletedOnClose << 1;
    QTest::newRow("kept past the release") << QList<DialogKind>{DialogKind::Kit} << Ending::DeletedAfterRelease << 2;
    QTest::newRow("deleted while open") << QList<DialogKind>{DialogKind::Kit, DialogKind::Sheet} << Ending::DeletedOpen << 1;
}

// A dialog that closes leaves its memory behind, as a page does: the release pages use is asked
// for, a quiet second after the last dialog went, once for dialogs closed together.
void DialogMemoryReleaseTest::closedDialogsAskForOneRelease()
{
    QFETCH(QList<DialogKind>, kinds);
    QFETCH(Ending, ending);
    QFETCH(int, releases);

    FakeClock clock;
    FakeClock::Scope scope(clock);
    HeapRelease &release = HeapRelease::instance();
    QWidget window;
    window.resize(460, 740);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));

    QList<QPointer<QDialog>> dialogs;
    for (DialogKind kind : kinds) {
        dialogs.append(makeReleaseDialog(kind, &window));
        dialogs.last()->open();
        QVERIFY(dialogs.last()->isVisible());
    }
    const int before = release.releases();
    QVERIFY(!release.isPending()); // opening gives nothing back

    for (const QPointer<QDialog> &dialog : dialogs) {
        if (ending == Ending::DeletedOpen) {
            delete dialog;
            continue;
        }
        dialog->reject();
        if (ending == Ending::DeletedOnClose)
            dialog->deleteLater();
    }
    QVERIFY(release.isPending());
    if (ending == Ending::DeletedOnClose)
        KORVATH_TRY_VERIFY(std::all_of(dialogs.cbegin(), dialogs.cend(), [](const QPointer<QDialog> &dialog) { return !dialog; }));

    clock.advance(std::chrono::milliseconds(HeapRelease::quietMs - 1));
    QCOMPARE(release.releases(), before);
    clock.advance(std::chrono::milliseconds(2));
    QVERIFY(!release.isPending());
    QCOMPARE(release.releases(), before + 1);

    if (ending == Ending::DeletedAfterRelease) {
        // What the dialog holds goes only with it: its deletion asks again.
        QVERIFY(dialogs.first());
        delete dialogs.first();
        QVERIFY(release.isPending());
        clock.advance(std::chrono::milliseconds(HeapRelease::quietMs + 1));
    }
    QVERIFY(!release.isPending());
    QCOMPARE(release.releases(), before + releases);
}

KORVATH_TEST_MAIN(DialogMemoryReleaseTest)
#include "dialog_memory_release_test.moc"
