// The permission tree and its picker, permission activation, the user and role editor and the
// role picker, against the stand-in's security records.
#include "admin_console/editor_footer.h"
#include "admin_console/reply_values.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/net/portal_failure.h"
#include "system_admin/admin_security_editors.h"
#include "system_admin/security_logging_tools.h"
#include "system_admin/security_permission_picker.h"
#include "system_admin/security_permissions_page.h"
#include "system_admin/security_role_picker.h"
#include "system_admin/security_rows.h"
#include "system_admin/system_admin_endpoints.h"

#include "security_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::SecurityFixture;

namespace {

QJsonObject entry(qint64 id, const QString &title, const QJsonValue &parent = QJsonValue::Undefined)
{
    QJsonObject made{{u"id"_s, id}, {u"title"_s, title}};
    if (!parent.isUndefined())
        made.insert(u"parentId"_s, parent);
    return made;
}

QList<QJsonObject> generatedEntries(int count)
{
    QList<QJsonObject> entries{entry(10, u"گروه"_s)};
    for (int i = 1; i < count; ++i)
        entries.append(entry(1000 + i, u"دسترسی "_s + QString::number(i), 10));
    return entries;
}

QJsonArray toArray(const QList<QJsonObject> &rows)
{
    QJsonArray array;
    for (const QJsonObject &row : rows)
        array.append(row);
    return array;
}

} // namespace

class SecurityEditorsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SecurityFixture> m_fixture;

    SecurityFixture &fixture() { return *m_fixture; }

    SecurityPermissionsPage *openActivation()
    {
        auto *page = fixture().open(new SecurityPermissionsPage(fixture().portal->client.get()));
        [&] { KORVATH_TRY_VERIFY(!page->isLoading()); }();
        return page;
    }

    SecurityIdentityEditor *openEditor(bool user, std::optional<qint64> id)
    {
        auto *editor = fixture().open(new SecurityIdentityEditor(fixture().portal->client.get(), user, id));
        [&] { KORVATH_TRY_VERIFY(!editor->isLoading()); }();
        return editor;
    }

    void fillNewAccount(SecurityIdentityEditor *editor)
    {
        editor->field(u"userName"_s)->setText(u" newcomer "_s);
        editor->field(u"name"_s)->setText(u"سارا"_s);
        editor->field(u"family"_s)->setText(u"کاظمی"_s);
        editor->field(u"email"_s)->setText(u"sara@taravan.example"_s);
        editor->field(u"mobile"_s)->setText(u"09121234567"_s);
        editor->field(u"password"_s)->setText(u" pass word "_s);
        editor->field(u"rePassword"_s)->setText(u" pass word "_s);
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init() { m_fixture = std::make_unique<SecurityFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // The tree without a screen: paths, groups and what is listed.
    void treePaths_data()
    {
        QTest::addColumn<QList<QJsonObject>>("entries");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("group");
        const QString other = u"سایر دسترسی‌ها"_s;
        QTest::newRow("parent chain") << QList<QJsonObject>{entry(1, u"الف"_s), entry(2, u"ب"_s, 1), entry(1500, u"ج"_s, 2)}
                                      << qint64(1500) << u"الف / ب / ج"_s << u"الف / ب"_s;
        QTest::newRow("cycle ends at its first repeat")
            << QList<QJsonObject>{entry(40, u"الف"_s, 41), entry(41, u"ب"_s, 40), entry(1085, u"ج"_s, 41)} << qint64(1085)
            << u"الف / ب / ج"_s << u"الف / ب"_s;
        QTest::newRow("a cycle through the entry itself")
            << QList<QJsonObject>{entry(1200, u"الف"_s, 50), entry(50, u"ب"_s, 1200)} << qint64(1200) << u"ب / الف"_s << u"ب"_s;
        QList<QJsonObject> deep;
        for (int i = 1; i <= 20; ++i)
            deep.append(entry(i, u"ع"_s + QString::number(i), i > 1 ? QJsonValue(i - 1) : QJsonValue::Undefined));
        deep.append(entry(2000, u"پایان"_s, 20));
        QStringList capped;
        for (int i = 6; i <= 20; ++i)
            capped.append(u"ع"_s + QString::number(i));
        QTest::newRow("at most 16 titles") << deep << qint64(2000) << (capped + QStringList{u"پایان"_s}).join(u" / "_s)
                                           << capped.join(u" / "_s);
        QTest::newRow("parent as text") << QList<QJsonObject>{entry(30, u"الف"_s), entry(1141, u"ب"_s, u"30"_s)} << qint64(1141)
                                        << u"ب"_s << other;
        QTest::newRow("unknown parent") << QList<QJsonObject>{entry(1138, u"ب"_s, 9999)} << qint64(1138) << u"ب"_s << other;
        QTest::newRow("no parent") << QList<QJsonObject>{entry(1138, u"ب"_s)} << qint64(1138) << u"ب"_s << other;
        QTest::newRow("fraction as parent") << QList<QJsonObject>{entry(10, u"الف"_s), entry(1138, u"ب"_s, 10.5)}
                                            << qint64(1138) << u"ب"_s << other;
        QJsonObject labelled = entry(1142, u"AppReleases.View"_s, 10);
        labelled.insert(u"label"_s, u"نسخه‌ها"_s);
        QTest::newRow("label before title") << QList<QJsonObject>{entry(10, u"تنظیمات"_s), labelled} << qint64(1142)
                                            << u"تنظیمات / نسخه‌ها"_s << u"تنظیمات"_s;
        QTest::newRow("empty title") << QList<QJsonObject>{entry(1500, QString())} << qint64(1500) << u"—"_s << other;
    }

    void treePaths()
    {
        QFETCH(QList<QJsonObject>, entries);
        QFETCH(qint64, id);
        QFETCH(QString, path);
        QFETCH(QString, group);
        const PermissionTree tree(entries);
        const auto found = std::find_if(tree.entries().cbegin(), tree.entries().cend(),
                                        [id](const PermissionEntry &listed) { return listed.id == id; });
        QVERIFY(found != tree.entries().cend());
        QCOMPARE(found->path, path);
        QCOMPARE(found->group, group);
        // Ids of 999 or less are never options.
        for (const PermissionEntry &listed : tree.entries())
            QVERIFY(listed.id >= 1000);
    }

    void searchFindsArabicLetters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("Arabic yeh and kaf") << u"پيامك"_s << QList<qint64>{1061, 1062};
        QTest::newRow("Persian letters") << u"پیامک"_s << QList<qint64>{1061, 1062};
        QTest::newRow("spaces around") << u"  پیامک "_s << QList<qint64>{1061, 1062};
        QTest::newRow("a group's title finds its members") << u"نقش‌ها"_s << QList<qint64>{1007, 1008, 1009, 1010};
        QTest::newRow("letter case matters") << u"appreleases"_s << QList<qint64>{};
        QTest::newRow("nothing") << u"ناموجود"_s << QList<qint64>{};
    }

    void searchFindsArabicLetters()
    {
        QFETCH(QString, typed);
        QFETCH(QList<qint64>, found);
        fixture().signIn({1000});
        SecurityPermissionsPage *page = openActivation();
        SecurityPermissionPicker *picker = page->picker();
        const QString countBefore = picker->countText()->text();
        picker->searchField()->lineEdit()->insert(typed);
        QList<qint64> shown;
        for (const auto &[group, ids] : picker->shownGroups()) {
            shown += ids;
            QVERIFY(picker->isGroupExpanded(group));
        }
        QCOMPARE(shown, found);
        QCOMPARE(picker->emptyText()->isVisible(), found.isEmpty());
        QCOMPARE(picker->treeView()->isVisible(), !found.isEmpty());
        QCOMPARE(picker->countText()->text(), countBefore);
        if (found.isEmpty())
            QCOMPARE(picker->emptyText()->text(), u"دسترسی مطابق جست‌وجو پیدا نشد."_s);
    }

    // The focused row shows its focus on its own rounded tile: outside the tile's corner the
    // view looks the same with or without the focus.
    void focusStaysOnTheRoundedTile()
    {
        fixture().signIn({1000});
        SecurityPermissionsPage *page = openActivation();
        PermissionTreeView *view = page->picker()->treeView();
        const QModelIndex first = view->model()->index(0, 0);
        view->setCurrentIndex(first);
        const QPoint corner = view->visualRect(first).topLeft() + QPoint(1, 1);
        const QImage unfocused = view->viewport()->grab().toImage();
        view->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
        KORVATH_TRY_VERIFY(view->hasFocus());
        const QImage focused = view->viewport()->grab().toImage();
        QVERIFY(focused != unfocused); // the tile's own focus ring
        QCOMPARE(focused.pixelColor(corner * focused.devicePixelRatio()),
                 unfocused.pixelColor(corner * unfocused.devicePixelRatio()));
    }

    // A row takes the keys as every control does: a key held down acts on it once, a key with a
    // modifier not at all.
    void aRowTakesEachKeyOnce()
    {
        fixture().signIn({1000});
        SecurityPermissionsPage *page = openActivation();
        PermissionTreeView *view = page->picker()->treeView();
        QSignalSpy activated(view, &PermissionTreeView::activatedRow);
        view->setCurrentIndex(view->model()->index(0, 0));
        view->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
        KORVATH_TRY_VERIFY(view->hasFocus());
        for (const bool again : {false, true, true}) {
            QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), again);
            QApplication::sendEvent(view, &held);
        }
        QCOMPARE(activated.size(), 1);
        QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(activated.size(), 1);
    }

    // The number reads left to right after its country code; its label stays at the form's
    // right edge with the other labels.
    void mobileLabelKeepsTheFormsDirection()
    {
        fixture().signIn({1000});
        SecurityIdentityEditor *editor = openEditor(true, std::nullopt);
        FormTextField *mobile = editor->field(u"mobile"_s);
        QVERIFY(mobile);
        QCOMPARE(mobile->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(mobile->lineEdit()->layoutDirection(), Qt::LeftToRight);
        const QList<TextBlock *> texts = mobile->findChildren<TextBlock *>();
        for (TextBlock *text : texts) {
            if (text != mobile->leadingText())
                QCOMPARE(text->layoutDirection(), Qt::RightToLeft);
        }
        QVERIFY(!texts.isEmpty());
        // The country code stands on the number's line, before it, even under an error.
        QVERIFY(mobile->leadingText());
        QCOMPARE(mobile->leadingText()->text(), u"+۹۸"_s);
        mobile->setText(u"12"_s);
        editor->validate();
        QVERIFY(!mobile->errorText().isEmpty());
        KORVATH_TRY_VERIFY(mobile->leadingText()->isVisible());
        QCoreApplication::processEvents();
        const QRect line(mobile->lineEdit()->mapTo(mobile, QPoint(0, 0)), mobile->lineEdit()->size());
        const QRect code(mobile->leadingText()->mapTo(mobile, QPoint(0, 0)), mobile->leadingText()->size());
        QVERIFY(code.right() < line.left());
        QVERIFY(qAbs(code.center().y() - line.center().y()) <= 1);
    }

    void panelsOpenWithASearchAndFoldWhenCleared()
    {
        fixture().signIn({1000});
        SecurityPermissionsPage *page = openActivation();
        SecurityPermissionPicker *picker = page->picker();
        const QString users = u"مدیریت سامانه / کاربران"_s;
        QVERIFY(!picker->isGroupExpanded(users));
        const int folded = picker->treeView()->height();
        picker->setQuery(u"کاربر"_s);
        QVERIFY(picker->isGroupExpanded(users));
        picker->setGroupExpanded(users, false);
        picker->setQuery(u"کاربران"_s);
        QVERIFY(!picker->isGroupExpanded(users));
        picker->setQuery(QString());
        QVERIFY(!picker->isGroupExpanded(users));
        QCOMPARE(picker->treeView()->height(), folded);
        picker->setGroupExpanded(users, true);
        QVERIFY(picker->treeView()->height() > folded);
        // The groups in the order of their first entry; the cycle's group named by its walk.
        QStringList groups;
        for (const auto &[group, ids] : picker->shownGroups())
            groups.append(group);
        QCOMPARE(groups.first(), u"مدیریت سامانه"_s);
        QVERIFY(groups.contains(u"سهامداری / پرونده‌ها"_s));
        QVERIFY(groups.contains(u"سایر دسترسی‌ها"_s));
    }

    void bothListsAreAskedForAtOnce()
    {
        fixture().signIn({1000});
        const QJsonArray all = toArray(generatedEntries(3));
        fixture().server().replyOnce("GET", SecurityFixture::api(u"Permission/GetAll"_s), DevReply::json(all).withGate(u"all"_s));
        auto *page = fixture().open(new SecurityPermissionsPage(fixture().portal->client.get()));
        KORVATH_TRY_COMPARE(fixture().count(u"Permission/GetAllActivePermissions"_s), 1);
        QCOMPARE(fixture().count(u"Permission/GetAll"_s), 1);
        QVERIFY(page->isLoading());
        fixture().server().releaseGate(u"all"_s);
        KORVATH_TRY_VERIFY(page->isReady());
        QCOMPARE(page->permissions().size(), 3);
    }

    void listCap_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("loads");
        QTest::newRow("4096") << 4096 << true;
        QTest::newRow("4097") << 4097 << false;
    }

    void listCap()
    {
        QFETCH(int, count);
        QFETCH(bool, loads);
        fixture().signIn({1000});
        fixture().server().reply("GET", SecurityFixture::api(u"Permission/GetAll"_s), DevReply::json(toArray(generatedEntries(count))));
        SecurityPermissionsPage *page = openActivation();
        QCOMPARE(page->isReady(), loads);
        QCOMPARE(page->error().has_value(), !loads);
        if (loads)
            QCOMPARE(page->picker()->tree().entries().size(), count - 1);
        else
            QCOMPARE(page->error().value_or(QString()), u"دسترسی‌ها دریافت نشد."_s);
    }

    void activeEntryWithoutWholeId()
    {
        fixture().signIn({1000});
        fixture().server().reply("GET", SecurityFixture::api(u"Permission/GetAllActivePermissions"_s),
                                 DevReply::json(QJsonArray{QJsonObject{{u"id"_s, u"1002"_s}}}));
        SecurityPermissionsPage *page = openActivation();
        QVERIFY(!page->isReady());
        QVERIFY(!page->body()->isVisible() || !page->picker()->isVisible());
        QCOMPARE(page->error().value_or(QString()), u"دسترسی‌ها دریافت نشد."_s);
        QVERIFY(page->retryButton()->isVisible());
    }

    void onlyChangesAreSent()
    {
        fixture().signIn({1000});
        SecurityPermissionsPage *page = openActivation();
        SecurityPermissionPicker *picker = page->picker();
        // Marked and unmarked again: nothing to send, nothing asked.
        QVERIFY(picker->setMarked(1002, false));
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        QVERIFY(picker->setMarked(1002, true));
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        test::await(page->save());
        QVERIFY(fixture().dialogs->requests.isEmpty());
        QCOMPARE(fixture().count(u"Permission/ChangeActivation"_s), 0);

        // Two real changes, in list order, after the question.
        QVERIFY(picker->setMarked(1142, true));
        QVERIFY(picker->setMarked(1061, false));
        fixture().dialogs->answer(true);
        test::await(page->save());
        QCOMPARE(fixture().dialogs->requests.size(), 1);
        QCOMPARE(fixture().dialogs->requests.first().title, u"اعمال دسترسی‌ها"_s);
        QCOMPARE(fixture().dialogs->requests.first().message,
                 u"۲ دسترسی در سطح کل سامانه تغییر کند؟ این تغییر بر همهٔ کاربران اثر دارد."_s);
        QCOMPARE(fixture().lastBody(u"Permission/ChangeActivation"_s),
                 QByteArray(R"({"permissions":[{"permissionId":1061,"isActive":false},{"permissionId":1142,"isActive":true}]})"));
        QCOMPARE(page->notice().value_or(QString()), u"وضعیت دسترسی‌ها ذخیره شد."_s);
        QVERIFY(page->active().contains(1142));
        QVERIFY(!page->active().contains(1061));
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    }

    // On this page 1000 is listed and can be switched; the server keeps it on.
    void fullAdministratorStaysOn()
    {
        fixture().signIn({1000});
        SecurityPermissionsPage *page = openActivation();
        QVERIFY(page->picker()->isChangeable(1000));
        QVERIFY(page->picker()->setMarked(1000, false));
        fixture().dialogs->answer(true);
        test::await(page->save());
        QCOMPARE(fixture().count(u"Permission/ChangeActivation"_s), 1);
        QCOMPARE(page->error().value_or(QString()), ConsolePage::failedMessage());
        QVERIFY(!page->isUncertain());
        QVERIFY(page->saveButton()->isEnabled());
    }

    void unknownActivationOutcome()
    {
        fixture().signIn({1000});
        SecurityPermissionsPage *page = openActivation();
        fixture().server().replyOnce("POST", SecurityFixture::api(u"Permission/ChangeActivation"_s), DevReply::empty(502));
        QVERIFY(page->picker()->setMarked(1142, true));
        fixture().dialogs->answer(true);
        test::await(page->save());
        QVERIFY(page->isUncertain());
        QVERIFY(!page->saveButton()->isEnabled());
        // The retry stays, and a load that succeeds frees the page with the server's state.
        QVERIFY(page->retryButton()->isVisible());
        page->retryButton()->click();
        KORVATH_TRY_VERIFY(page->isReady());
        QVERIFY(!page->isUncertain());
        QVERIFY(page->saveButton()->isEnabled());
        QVERIFY(!page->selection().contains(1142));
    }

    void heldOnly_data()
    {
        QTest::addColumn<QSet<qint64>>("held");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("changeable");
        const QSet<qint64> editor{1078, 1008, 1016};
        QTest::newRow("1000 never") << editor << qint64(1000) << false;
        QTest::newRow("1000 never, even for a full administrator") << QSet<qint64>{1000} << qint64(1000) << false;
        QTest::newRow("1001 always") << editor << qint64(1001) << true;
        QTest::newRow("a held one") << editor << qint64(1016) << true;
        QTest::newRow("one not held") << editor << qint64(1017) << false;
        QTest::newRow("everything for a full administrator") << QSet<qint64>{1000} << qint64(1017) << true;
    }

    void heldOnly()
    {
        QFETCH(QSet<qint64>, held);
        QFETCH(qint64, id);
        QFETCH(bool, changeable);
        fixture().signIn(held);
        SecurityIdentityEditor *editor = openEditor(false, std::nullopt);
        QVERIFY(editor->isReady());
        SecurityPermissionPicker *picker = editor->permissionPicker();
        QCOMPARE(picker->isChangeable(id), changeable);
        QCOMPARE(picker->setMarked(id, true), changeable);
        QCOMPARE(editor->selectedIds().contains(id), changeable);
        const QModelIndex row = static_cast<PermissionTreeModel *>(picker->treeView()->model())->entryIndex(id);
        if (row.isValid())
            QCOMPARE(row.flags().testFlag(Qt::ItemIsEnabled), changeable);
    }

    void roleKeepsItsGroupIdsAndSendsThem()
    {
        fixture().signIn({1000});
        fixture().server().reply("GET", SecurityFixture::api(u"Role/Get"_s),
                                 DevReply::json(QJsonObject{{u"id"_s, 2}, {u"title"_s, u"سردبیر"_s},
                                                            {u"permissionIds"_s, QJsonArray{5, 1016}}}));
        SecurityIdentityEditor *editor = openEditor(false, 2);
        QCOMPARE(editor->permissionPicker()->countText()->text(), u"۱ دسترسی انتخاب شده"_s);
        QVERIFY(editor->permissionPicker()->setMarked(1017, true));
        fixture().dialogs->answer(true);
        QSignalSpy saved(editor, &SecurityIdentityEditor::saved);
        test::await(editor->save());
        QCOMPARE(fixture().lastBody(u"Role/Update"_s),
                 QByteArray(R"({"id":2,"title":"سردبیر","permissionIds":[5,1016,1017]})"));
        QCOMPARE(saved.size(), 1);
    }

    void roleWithoutAPermissionIsRefused_data()
    {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("nothing") << QList<qint64>{};
        QTest::newRow("group ids only") << QList<qint64>{5, 999};
    }

    void roleWithoutAPermissionIsRefused()
    {
        QFETCH(QList<qint64>, ids);
        fixture().signIn({1000});
        QJsonArray permissionIds;
        for (qint64 id : ids)
            permissionIds.append(id);
        fixture().server().reply("GET", SecurityFixture::api(u"Role/Get"_s),
                                 DevReply::json(QJsonObject{{u"id"_s, 3}, {u"title"_s, u"خبرنگار"_s}, {u"permissionIds"_s, permissionIds}}));
        SecurityIdentityEditor *editor = openEditor(false, 3);
        test::await(editor->save());
        QCOMPARE(editor->error().value_or(QString()), u"حداقل یک دسترسی را انتخاب کنید."_s);
        QVERIFY(fixture().dialogs->requests.isEmpty());
        QCOMPARE(fixture().count(u"Role/Update"_s), 0);
    }

    // Unsafe as the client alone would be: the stand-in decides who may grant what.
    void serverRefusesGrantsBeyondTheAdministrator_data()
    {
        QTest::addColumn<QSet<qint64>>("held");
        QTest::addColumn<QList<qint64>>("permissions");
        QTest::addColumn<bool>("accepted");
        const QSet<qint64> editor{1078, 1008, 1016};
        QTest::newRow("one not held") << editor << QList<qint64>{1016, 1017} << false;
        QTest::newRow("held, with 1001 and a group id") << editor << QList<qint64>{1016, 1001, 5} << true;
        QTest::newRow("anything for a full administrator") << QSet<qint64>{1000} << QList<qint64>{1017, 1085} << true;
    }

    void serverRefusesGrantsBeyondTheAdministrator()
    {
        QFETCH(QSet<qint64>, held);
        QFETCH(QList<qint64>, permissions);
        QFETCH(bool, accepted);
        fixture().signIn(held);
        QJsonArray ids;
        for (qint64 id : permissions)
            ids.append(id);
        const QJsonObject body{{u"title"_s, u"نقش آزمایشی"_s}, {u"permissionIds"_s, ids}};
        bool refused = false;
        try {
            test::await(fixture().portal->client->submit(system_admin::endpoints::roleCreation, body));
        } catch (const PortalFailure &failure) {
            refused = true;
            QVERIFY(!failure.outcomeUnknown());
        }
        QCOMPARE(refused, !accepted);
    }

    void accountGetsNoRoleBeyondItsAdministrator()
    {
        fixture().signIn({1078, 1002, 1003, 1004, 1016});
        SecurityIdentityEditor *editor = openEditor(true, 2);
        editor->rolesButton()->click();
        KORVATH_TRY_VERIFY(qobject_cast<SecurityRolePicker *>(fixture().navigator->top()));
        auto *picker = qobject_cast<SecurityRolePicker *>(fixture().navigator->top());
        KORVATH_TRY_VERIFY(!picker->isLoading());
        // "سردبیر" carries more than 1016.
        picker->setMarked(picker->rows().at(1), true);
        picker->accept();
        KORVATH_TRY_COMPARE(editor->selectedIds().values(), QList<qint64>{2});
        fixture().dialogs->answer(true);
        test::await(editor->save());
        QCOMPARE(fixture().count(u"User/Update"_s), 1);
        QCOMPARE(editor->error().value_or(QString()), ConsolePage::failedMessage());
        QVERIFY(!editor->isUncertain());
        QVERIFY(editor->saveButton()->isEnabled());
    }

    void createAndEditBodies()
    {
        fixture().signIn({1078, 1002, 1003, 1004});
        SecurityIdentityEditor *editor = openEditor(true, std::nullopt);
        QCOMPARE(editor->title(), u"افزودن کاربر"_s);
        // Without 1085 there is no shareholder file.
        QVERIFY(!editor->shareholderOption()->isVisibleTo(editor));
        QVERIFY(editor->passwordChangeOption()->isSelected());
        fillNewAccount(editor);
        fixture().dialogs->answer(true);
        test::await(editor->save());
        QCOMPARE(fixture().dialogs->requests.first().title, u"ذخیرهٔ تغییرات"_s);
        const QByteArray created = fixture().lastBody(u"User/Create"_s);
        QCOMPARE(created,
                 QByteArray(R"({"userName":"newcomer","roleIds":[],"userTypeIds":[],"userProfile":{"name":"سارا","family":"کاظمی",)"
                            R"("email":"sara@taravan.example","countryCode":"+98","mobile":"09121234567","nationalCode":"",)"
                            R"("birthDate":null,"gender":-1},"password":" pass word ","rePassword":" pass word ",)"
                            R"("requirePasswordChange":true,"createShareholder":false,"initialShares":null})"));

        SecurityIdentityEditor *edit = openEditor(true, 2);
        QCOMPARE(edit->title(), u"ویرایش کاربر"_s);
        QVERIFY(edit->field(u"email"_s)->lineEdit()->isReadOnly());
        QVERIFY(!edit->field(u"password"_s));
        fixture().dialogs->answer(true);
        test::await(edit->save());
        // Editing sends "id" and none of the five creation members.
        QCOMPARE(fixture().lastBody(u"User/Update"_s),
                 QByteArray(R"({"id":2,"userName":"user2","roleIds":[],"userTypeIds":[],"userProfile":{"name":"علی",)"
                            R"("family":"احمدی","email":"user2@taravan.example","countryCode":"+98","mobile":"09120000002",)"
                            R"("nationalCode":"","birthDate":null,"gender":0}})"));
    }

    void shareholderFile_data()
    {
        QTest::addColumn<QString>("shares");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("2147483648") << u"2147483648"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("2147483647") << u"2147483647"_s << true;
        QTest::newRow("1") << u"1"_s << true;
    }

    void shareholderFile()
    {
        QFETCH(QString, shares);
        QFETCH(bool, accepted);
        fixture().signIn({1078, 1003, 1085});
        SecurityIdentityEditor *editor = openEditor(true, std::nullopt);
        QVERIFY(editor->shareholderOption()->isVisibleTo(editor));
        QVERIFY(!editor->field(u"initialShares"_s)->isVisibleTo(editor));
        fillNewAccount(editor);
        QTest::mouseClick(editor->shareholderOption(), Qt::LeftButton);
        QVERIFY(editor->field(u"initialShares"_s)->isVisibleTo(editor));
        editor->field(u"initialShares"_s)->setText(shares);
        fixture().dialogs->answer(true);
        test::await(editor->save());
        QCOMPARE(fixture().count(u"User/Create"_s), accepted ? 1 : 0);
        if (!accepted) {
            QVERIFY(!editor->field(u"initialShares"_s)->errorText().isEmpty());
            QVERIFY(fixture().dialogs->requests.isEmpty());
            return;
        }
        const QJsonObject sent = fixture().lastJson(u"User/Create"_s);
        QCOMPARE(sent.value(u"createShareholder"_s), QJsonValue(true));
        QCOMPARE(sent.value(u"initialShares"_s), QJsonValue(shares.toLongLong()));
    }

    void mobileRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0, 9 and nine digits") << u"09123456789"_s << u"+98"_s << true;
        QTest::newRow("9 and nine digits") << u"9123456789"_s << u"+98"_s << true;
        QTest::newRow("one digit short") << u"0912345678"_s << u"+98"_s << false;
        QTest::newRow("a trailing line break") << u"09123456789\n"_s << u"+98"_s << false;
        QTest::newRow("Persian digits") << u"۰۹۱۲۳۴۵۶۷۸۹"_s << u"+98"_s << false;
        QTest::newRow("empty") << QString() << u"+98"_s << false;
        QTest::newRow("another country, any text") << u"5"_s << u"+971"_s << true;
        QTest::newRow("another country, empty") << u" "_s << u"+971"_s << false;
    }

    void mobileRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, country);
        QFETCH(bool, valid);
        QCOMPARE(SecurityIdentityEditor::mobileError(text, country).isEmpty(), valid);
    }

    void emailRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("address") << u"a@b.co"_s << true;
        QTest::newRow("spaces around are trimmed") << u" a@b.co "_s << true;
        QTest::newRow("no dot") << u"a@b"_s << false;
        QTest::newRow("a line break inside") << u"a@b.co\nx"_s << false;
        QTest::newRow("two at signs") << u"a@@b.co"_s << false;
    }

    void emailRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(SecurityIdentityEditor::emailError(text).isEmpty(), valid);
    }

    void typedPersianDigitsArriveAscii()
    {
        fixture().signIn({1078, 1003, 1085});
        SecurityIdentityEditor *editor = openEditor(true, std::nullopt);
        fillNewAccount(editor);
        for (const char *key : {"mobile", "nationalCode"})
            editor->field(QLatin1String(key))->setText(QString());
        editor->field(u"mobile"_s)->lineEdit()->insert(u"۰۹۱۲۳۴۵۶۷۸۹"_s);
        editor->field(u"nationalCode"_s)->lineEdit()->insert(u"٠٠١٢٣٤٥٦٧٩"_s);
        QTest::mouseClick(editor->shareholderOption(), Qt::LeftButton);
        editor->field(u"initialShares"_s)->lineEdit()->insert(u"۱۲۰"_s);
        fixture().dialogs->answer(true);
        test::await(editor->save());
        const QJsonObject sent = fixture().lastJson(u"User/Create"_s);
        QCOMPARE(sent.value(u"userProfile"_s).toObject().value(u"mobile"_s), QJsonValue(u"09123456789"_s));
        QCOMPARE(sent.value(u"userProfile"_s).toObject().value(u"nationalCode"_s), QJsonValue(u"0012345679"_s));
        QCOMPARE(sent.value(u"initialShares"_s), QJsonValue(120));
    }

    void invalidFormSendsNothing()
    {
        fixture().signIn({1078, 1003});
        SecurityIdentityEditor *editor = openEditor(true, std::nullopt);
        fillNewAccount(editor);
        editor->field(u"rePassword"_s)->setText(u" pass word"_s);
        editor->field(u"nationalCode"_s)->setText(u"1111111111"_s);
        test::await(editor->save());
        QCOMPARE(editor->field(u"rePassword"_s)->errorText(), u"تکرار رمز یکسان نیست."_s);
        QCOMPARE(editor->field(u"nationalCode"_s)->errorText(), u"کد ملی معتبر نیست."_s);
        QVERIFY(fixture().dialogs->requests.isEmpty());
        QCOMPARE(fixture().count(u"User/Create"_s), 0);
    }

    // Mended: a missing user name loads empty, never as "—" that a save would store; an
    // account without an e-mail (made with a mobile number) stays editable.
    void accountsWithMissingFieldsStayEditable_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("email");
        QTest::newRow("no user name") << qint64(4) << QString() << u"user4@taravan.example"_s;
        QTest::newRow("no e-mail") << qint64(6) << u"user6"_s << QString();
    }

    void accountsWithMissingFieldsStayEditable()
    {
        QFETCH(qint64, id);
        QFETCH(QString, userName);
        QFETCH(QString, email);
        fixture().signIn({1000});
        SecurityIdentityEditor *editor = openEditor(true, id);
        QCOMPARE(editor->field(u"userName"_s)->text(), userName);
        QCOMPARE(editor->field(u"email"_s)->text(), email);
        if (userName.isEmpty())
            editor->field(u"userName"_s)->setText(u"user4"_s);
        fixture().dialogs->answer(true);
        QSignalSpy saved(editor, &SecurityIdentityEditor::saved);
        QPointer<SecurityIdentityEditor> guard(editor);
        test::await(editor->save());
        QCOMPARE(fixture().count(u"User/Update"_s), 1);
        QCOMPARE(saved.size(), 1);
        // Saved, the page closes.
        KORVATH_TRY_VERIFY(!guard);
        QCOMPARE(fixture().lastJson(u"User/Update"_s).value(u"userProfile"_s).toObject().value(u"email"_s), QJsonValue(email));
    }

    void editorLoadFailures_data()
    {
        QTest::addColumn<DevReply>("reply");
        QTest::newRow("another id") << DevReply::json(QJsonObject{{u"id"_s, 99}, {u"userProfile"_s, QJsonObject()}});
        QTest::newRow("not an object") << DevReply::json(QJsonArray{1});
        QTest::newRow("profile not an object") << DevReply::json(QJsonObject{{u"id"_s, 2}, {u"userProfile"_s, 1}});
        QTest::newRow("a role without a whole id")
            << DevReply::json(QJsonObject{{u"id"_s, 2}, {u"userProfile"_s, QJsonObject()}, {u"userRoles"_s, QJsonArray{QJsonObject{{u"id"_s, u"x"_s}}}}});
        QTest::newRow("a user type that is no number")
            << DevReply::json(QJsonObject{{u"id"_s, 2}, {u"userProfile"_s, QJsonObject()}, {u"userTypeIds"_s, QJsonArray{u"1"_s}}});
        QTest::newRow("refused") << DevReply::empty(403);
    }

    void editorLoadFailures()
    {
        QFETCH(DevReply, reply);
        fixture().signIn({1000});
        fixture().server().reply("GET", SecurityFixture::api(u"User/Get"_s), reply);
        SecurityIdentityEditor *editor = openEditor(true, 2);
        QVERIFY(!editor->isReady());
        QCOMPARE(editor->error().value_or(QString()), u"اطلاعات فرم دریافت نشد؛ دوباره تلاش کنید."_s);
        QVERIFY(!editor->body()->isVisible() || !editor->saveButton()->isVisibleTo(editor));
        QVERIFY(editor->retryButton()->isVisible());
    }

    void rolesOfAnAccount()
    {
        fixture().signIn({1000});
        fixture().server().reply("GET", SecurityFixture::api(u"User/Get"_s),
                                 DevReply::json(QJsonObject{{u"id"_s, 2},
                                                            {u"userName"_s, u"user2"_s},
                                                            {u"userProfile"_s, QJsonObject{{u"name"_s, u"مریم"_s}}},
                                                            {u"userRoles"_s, QJsonArray{QJsonObject{{u"id"_s, 4}, {u"title"_s, u"ویراستار ارشد"_s}},
                                                                                        QJsonObject{{u"id"_s, 6}}}}}));
        SecurityIdentityEditor *editor = openEditor(true, 2);
        QCOMPARE(editor->roleChipTexts(), QStringList({u"ویراستار ارشد"_s, u"—"_s}));
        QCOMPARE(editor->rolesButton()->text(), u"انتخاب نقش‌ها • ۲"_s);
        QCOMPARE(editor->countryCode(), u"+98"_s);
        QCOMPARE(editor->gender(), -1);
        editor->removeRole(6);
        QCOMPARE(editor->selectedIds().values(), QList<qint64>{4});
        QVERIFY(PageNavigator::hasUnsavedChanges(editor));
    }

    void rolePickerBackChangesNothing()
    {
        fixture().signIn({1000});
        SecurityIdentityEditor *editor = openEditor(true, 2);
        const QList<qint64> before = editor->selectedIds().values();
        editor->rolesButton()->click();
        KORVATH_TRY_VERIFY(qobject_cast<SecurityRolePicker *>(fixture().navigator->top()));
        auto *picker = qobject_cast<SecurityRolePicker *>(fixture().navigator->top());
        KORVATH_TRY_VERIFY(!picker->isLoading());
        QCOMPARE(picker->rows().size(), 20);
        QVERIFY(picker->nextButton()->isEnabled());
        picker->setMarked(picker->rows().at(2), true);
        // Back asks about the marks; leaving anyway changes nothing on the form.
        fixture().dialogs->answer(true);
        QVERIFY(fixture().navigator->goBack());
        KORVATH_TRY_COMPARE(fixture().navigator->top(), editor);
        QCOMPARE(editor->selectedIds().values(), before);
    }

    void rolePickerChoosesAcrossPages()
    {
        fixture().signIn({1000});
        SecurityIdentityEditor *editor = openEditor(true, 2);
        editor->rolesButton()->click();
        KORVATH_TRY_VERIFY(qobject_cast<SecurityRolePicker *>(fixture().navigator->top()));
        auto *picker = qobject_cast<SecurityRolePicker *>(fixture().navigator->top());
        KORVATH_TRY_VERIFY(!picker->isLoading());
        for (const auto &[id, title] : RoleChoice(picker->selected())) {
            const auto row = std::find_if(picker->rows().cbegin(), picker->rows().cend(),
                                          [id = id](const QJsonObject &role) { return role.value(u"id"_s).toInteger() == id; });
            picker->setMarked(*row, false);
        }
        picker->setMarked(picker->rows().at(1), true);
        picker->nextButton()->click();
        KORVATH_TRY_COMPARE(picker->pageIndex(), 1);
        KORVATH_TRY_VERIFY(!picker->isLoading());
        QCOMPARE(picker->rows().size(), 1);
        QVERIFY(!picker->nextButton()->isEnabled());
        QCOMPARE(picker->pageText()->text(), u"صفحهٔ ۲"_s);
        picker->setMarked(picker->rows().at(0), true);
        QCOMPARE(picker->acceptButton()->text(), u"تأیید ۲ نقش"_s);
        picker->acceptButton()->click();
        KORVATH_TRY_COMPARE(fixture().navigator->top(), editor);
        KORVATH_TRY_COMPARE(editor->selectedIds().values(), QList<qint64>({2, 21}));
        QCOMPARE(editor->roleChipTexts(), QStringList({u"سردبیر"_s, u"بازبین"_s}));
    }

    void rolePickerConfirmedEmpty()
    {
        fixture().signIn({1000});
        SecurityIdentityEditor *editor = openEditor(true, 1);
        QVERIFY(!editor->selectedIds().isEmpty());
        editor->rolesButton()->click();
        KORVATH_TRY_VERIFY(qobject_cast<SecurityRolePicker *>(fixture().navigator->top()));
        auto *picker = qobject_cast<SecurityRolePicker *>(fixture().navigator->top());
        KORVATH_TRY_VERIFY(!picker->isLoading());
        picker->setMarked(picker->rows().at(0), false);
        picker->accept();
        KORVATH_TRY_COMPARE(fixture().navigator->top(), editor);
        KORVATH_TRY_VERIFY(editor->selectedIds().isEmpty());
        QCOMPARE(editor->rolesButton()->text(), u"انتخاب نقش‌ها • ۰"_s);
    }

    // After a save whose outcome is unknown the page can only be left.
    void unknownSaveOutcome()
    {
        fixture().signIn({1000});
        fixture().server().reply("POST", SecurityFixture::api(u"User/Update"_s), DevReply::empty(500));
        SecurityIdentityEditor *editor = openEditor(true, 2);
        fixture().dialogs->answer(true);
        test::await(editor->save());
        QVERIFY(editor->isUncertain());
        QCOMPARE(editor->error().value_or(QString()), ConsolePage::uncertainMessage());
        QVERIFY(!editor->saveButton()->isEnabled());
        QVERIFY(!editor->retryButton()->isVisible());
        editor->load();
        KORVATH_TRY_VERIFY(!editor->isLoading());
        QVERIFY(editor->isUncertain());
        fixture().dialogs->answer(true);
        test::await(editor->save());
        QCOMPARE(fixture().count(u"User/Update"_s), 1);
    }

    void unsavedEditsAsk()
    {
        fixture().signIn({1000});
        SecurityIdentityEditor *editor = openEditor(true, 2);
        QVERIFY(!PageNavigator::hasUnsavedChanges(editor));
        editor->field(u"name"_s)->lineEdit()->insert(u"ی"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(editor));
        // Escape asks; staying keeps the page.
        QTest::keyClick(editor->field(u"name"_s)->lineEdit(), Qt::Key_Escape);
        KORVATH_TRY_COMPARE(fixture().dialogs->requests.size(), 1);
        QCOMPARE(fixture().dialogs->requests.first().message, PageNavigator::unsavedChangesQuestion());
        KORVATH_TRY_COMPARE(fixture().navigator->top(), editor);
        // Undone by hand: nothing to ask.
        editor->field(u"name"_s)->lineEdit()->backspace();
        QVERIFY(!PageNavigator::hasUnsavedChanges(editor));
        QTest::keyClick(editor->field(u"name"_s)->lineEdit(), Qt::Key_Escape);
        KORVATH_TRY_VERIFY(fixture().navigator->top() != editor);
        QCOMPARE(fixture().dialogs->requests.size(), 1);
    }

    // Every page fits the 460 window and, scrolled to its end, ends clear of the shell's
    // floating bottom bar: its last button can be reached.
    void pagesFitTheWindow_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("permission activation, every group open") << 0;
        QTest::newRow("new account with a shareholder file") << 1;
        QTest::newRow("role with its permission tree") << 2;
        QTest::newRow("role picker") << 3;
    }

    void pagesFitTheWindow()
    {
        QFETCH(int, page);
        constexpr int inset = 88;
        fixture().underTheBottomBar(inset);
        fixture().signIn({1000});
        ConsolePage *shown = nullptr;
        QAbstractButton *last = nullptr;
        if (page == 0) {
            SecurityPermissionsPage *activation = openActivation();
            for (const auto &[group, ids] : activation->picker()->shownGroups())
                activation->picker()->setGroupExpanded(group, true);
            shown = activation;
            last = activation->saveButton();
        } else if (page == 1 || page == 2) {
            SecurityIdentityEditor *editor = openEditor(page == 1, page == 1 ? std::nullopt : std::optional<qint64>(3));
            if (page == 1)
                QTest::mouseClick(editor->shareholderOption(), Qt::LeftButton);
            shown = editor;
            last = editor->saveButton();
        } else {
            SecurityIdentityEditor *editor = openEditor(true, 2);
            editor->rolesButton()->click();
            KORVATH_TRY_VERIFY(qobject_cast<SecurityRolePicker *>(fixture().navigator->top()));
            auto *picker = qobject_cast<SecurityRolePicker *>(fixture().navigator->top());
            KORVATH_TRY_VERIFY(!picker->isLoading());
            shown = picker;
            last = picker->acceptButton();
        }
        const QString problem = fixture().layoutProblem(shown);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(shown->scrollArea()->verticalScrollBar()->maximum() > 0);
        QVERIFY(last->isVisible());
        const int lastBottom = last->mapTo(fixture().navigator.get(), QPoint(0, last->height())).y();
        QVERIFY2(lastBottom <= 740 - inset, qPrintable(QString::number(lastBottom)));
    }

    void ownerChangeClosesThePages()
    {
        fixture().signIn({1000});
        QList<ConsolePage *> pages{openActivation(), openEditor(true, 2), openEditor(false, 2), openEditor(true, std::nullopt)};
        fixture().switchAccount({1000});
        for (ConsolePage *page : pages) {
            QVERIFY(page->showsDenied());
            QCOMPARE(page->deniedText()->text(), u"دسترسی به این بخش فعال نیست."_s);
        }
        auto *editor = static_cast<SecurityIdentityEditor *>(pages.at(1));
        fixture().dialogs->answer(true);
        test::await(editor->save());
        QCOMPARE(fixture().count(u"User/Update"_s), 0);
        QVERIFY(fixture().dialogs->requests.isEmpty());
    }

    // A save refused before it went out answers where the user pressed, in a 740-high window
    // scrolled to the form's end: the message on screen, the focus on what did not pass, and
    // the button pressed where it was.
    void aRefusedSaveAnswersWherePressed_data()
    {
        QTest::addColumn<bool>("role"); // else the logging tools' clean-up
        QTest::addColumn<QString>("message");
        QTest::newRow("a role without a permission") << true << u"حداقل یک دسترسی را انتخاب کنید."_s;
        QTest::newRow("a retention out of range") << false << u"مدت نگهداری باید بین ۱ و ۳۶۵۰ روز باشد."_s;
    }

    void aRefusedSaveAnswersWherePressed()
    {
        QFETCH(bool, role);
        QFETCH(QString, message);
        m_fixture.reset();
        m_fixture = std::make_unique<SecurityFixture>(740);
        fixture().signIn({1000});
        ConsolePage *page = nullptr;
        QWidget *field = nullptr;
        QWidget *fieldMessage = nullptr;
        if (role) {
            fixture().server().reply("GET", SecurityFixture::api(u"Role/Get"_s),
                                     DevReply::json(QJsonObject{{u"id"_s, 3}, {u"title"_s, u"خبرنگار"_s}, {u"permissionIds"_s, QJsonArray{}}}));
            SecurityIdentityEditor *editor = openEditor(false, 3);
            page = editor;
            field = editor->permissionPicker();
            fieldMessage = editor->permissionsMessage();
        } else {
            auto *tools = fixture().open(new SecurityLoggingTools(fixture().portal->client.get()));
            [&] { KORVATH_TRY_VERIFY(!tools->isLoading()); }();
            tools->retentionField()->setText(u"0"_s);
            page = tools;
            field = tools->retentionField();
        }
        // The page laid out whole before it is scrolled to its end: a list made on the load
        // resizes its parents over a few rounds of events.
        test::settleLayouts();
        QScrollArea *scroll = page->scrollArea();
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QAbstractButton *main = page->footer()->mainButton();
        auto top = [scroll](const QWidget *widget) { return widget->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
        auto inView = [scroll, top](const QWidget *widget) {
            return widget && widget->isVisible() && top(widget) >= 0 && top(widget) + widget->height() <= scroll->viewport()->height();
        };
        QVERIFY(inView(main));
        const int pressedAt = top(main);
        QTest::mouseClick(main, Qt::LeftButton);
        KORVATH_TRY_COMPARE(page->error().value_or(QString()), message);
        QCoreApplication::processEvents();
        // Nothing was asked or sent.
        QVERIFY(fixture().dialogs->requests.isEmpty());
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY(focused == field || field->isAncestorOf(focused));
        if (role) {
            // The permissions are far above: brought into view with their own line on top.
            QVERIFY(inView(fieldMessage));
            QCOMPARE(static_cast<TextBlock *>(fieldMessage)->text(), message);
        } else {
            // The period is just above: the answer stands between it and the button, which
            // stays under the pointer.
            QVERIFY(inView(field));
            QVERIFY(page->footer()->isAncestorOf(page->errorFeedback()));
            QVERIFY(inView(page->errorFeedback()));
            QCOMPARE(top(main), pressedAt);
        }
    }
};

KORVATH_TEST_MAIN(SecurityEditorsTest)
#include "security_editors_test.moc"
