// The permission tree with 4,096 entries in 64 groups of three levels, in a 460 × 740 page
// that scrolls: from the two replies' bytes to the painted tree (reading both lists, the
// active ids, the tree, the model and its rows' layout), and one search keystroke through to
// the painted frame, alternately a letter that opens every group (4,032 rows shown) and its
// deletion (the groups folded again), then a narrowing letter. Each keystroke's rows are
// compared with a plain count of the matching titles. Medians and the worst of the rounds
// against the targets: shown within 300 ms of the replies, a keystroke within a 16 ms frame.
//   QT_QPA_PLATFORM=offscreen bench_security_tree

#include "admin_console/reply_values.h"
#include "core/kit/form_text_field.h"
#include "core/kit/theme.h"
#include "core/net/portal_failure.h"
#include "system_admin/security_permission_picker.h"
#include "system_admin/security_rows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

constexpr int entryCount = 4096;

// 4 sections, 16 groups under them, and the rest permissions under the groups.
QByteArray fullReply()
{
    QJsonArray entries;
    for (int section = 0; section < 4; ++section)
        entries.append(QJsonObject{{u"id"_s, 100 + section}, {u"title"_s, QString(u"بخش "_s + QString::number(section))}});
    for (int group = 0; group < 60; ++group)
        entries.append(QJsonObject{{u"id"_s, 200 + group}, {u"title"_s, QString(u"گروه مدیریتی "_s + QString::number(group))},
                                   {u"parentId"_s, 100 + group % 4}});
    for (int i = 0; entries.size() < entryCount; ++i)
        entries.append(QJsonObject{{u"id"_s, 1000 + i}, {u"title"_s, QString(u"دسترسی مشاهده و ویرایش شمارهٔ "_s + QString::number(i))},
                                   {u"parentId"_s, 200 + i % 60}});
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

QByteArray activeReply(const QByteArray &full)
{
    QJsonArray active;
    const QJsonArray entries = QJsonDocument::fromJson(full).array();
    for (qsizetype i = 0; i < entries.size(); i += 3)
        active.append(entries.at(i));
    return QJsonDocument(active).toJson(QJsonDocument::Compact);
}

double timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents(); // layout and paint
    return timer.nsecsElapsed() / 1e6;
}

void report(const char *what, std::vector<double> &ms, double target)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.2f ms, worst %7.2f ms (target %g ms: %s)\n", what, ms[ms.size() / 2], ms.back(), target,
                ms.back() <= target ? "met" : ms[ms.size() / 2] <= target ? "median met" : "missed");
}

// The rows a search shows, counted plainly from the titles.
qsizetype plainCount(const PermissionTree &tree, const QString &query)
{
    const QString needle = PermissionTree::searchText(query.trimmed());
    return std::count_if(tree.entries().cbegin(), tree.entries().cend(), [&](const PermissionEntry &entry) {
        return needle.isEmpty() || PermissionTree::searchText(entry.path).contains(needle);
    });
}

qsizetype shownCount(const SecurityPermissionPicker &picker)
{
    qsizetype count = 0;
    for (const auto &group : picker.shownGroups())
        count += group.second.size();
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    ThemeController::instance();
    const QByteArray full = fullReply();
    const QByteArray active = activeReply(full);

    QScrollArea window;
    window.setWidgetResizable(true);
    window.resize(460, 740);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    window.setWidget(column);
    window.show();

    OrderedIdSet selection;
    std::vector<double> shown;
    SecurityPermissionPicker *picker = nullptr;
    for (int round = 0; round < 15; ++round) {
        delete picker;
        picker = new SecurityPermissionPicker(nullptr, false);
        layout->addWidget(picker);
        QCoreApplication::processEvents();
        shown.push_back(timed([&] {
            const QList<QJsonObject> entries = replyRows(QJsonDocument::fromJson(full).array());
            if (entries.size() > permissionListCap)
                throw PortalFailure(invalidReplyText());
            const QSet<qint64> on = activePermissionIds(replyRows(QJsonDocument::fromJson(active).array()));
            selection.clear();
            for (qint64 id : on)
                selection.insert(id);
            picker->setPermissions(entries, &selection);
        }));
    }
    std::printf("%d entries, %lld listed, %lld groups\n", entryCount, qint64(picker->tree().entries().size()),
                qint64(picker->shownGroups().size()));

    QLineEdit *field = picker->searchField()->lineEdit();
    std::vector<double> opening, folding, narrowing;
    bool same = true;
    for (int round = 0; round < 40; ++round) {
        opening.push_back(timed([&] { field->insert(u"د"_s); }));
        same = same && shownCount(*picker) == plainCount(picker->tree(), field->text());
        narrowing.push_back(timed([&] { field->insert(u"س"_s); }));
        same = same && shownCount(*picker) == plainCount(picker->tree(), field->text());
        timed([&] { field->backspace(); });
        folding.push_back(timed([&] { field->backspace(); }));
        same = same && shownCount(*picker) == plainCount(picker->tree(), field->text());
        // A scroll to the middle of the open tree between rounds, as a user reading it would.
        field->insert(u"گروه مدیریتی 1"_s);
        QCoreApplication::processEvents();
        window.verticalScrollBar()->setValue(window.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        field->clear();
        QCoreApplication::processEvents();
    }
    if (!same) {
        std::printf("the picker's rows differ from the plain count\n");
        return 1;
    }
    report("4,096 entries from the replies to the screen", shown, 300);
    report("keystroke opening every group", opening, 16);
    report("keystroke narrowing the open groups", narrowing, 16);
    report("keystroke folding the groups again", folding, 16);
    return 0;
}
