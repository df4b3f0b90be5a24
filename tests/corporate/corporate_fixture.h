#pragma once

#include "admin_console/admin_sheet.h"
#include "core/kit/page_navigator.h"
#include "core/text/ordered_json.h"
#include "sample_api.h"
#include "sample_corporate.h"
#include "test_paths.h"

#include "await_task.h"
#include "sample_fixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLayout>
#include <QScrollBar>
#include <QStringList>

#include <limits>
#include <memory>

namespace korvath::test {

// The stand-in serving the corporate back office (its store reachable for faults and
// records), tokens signed so that its permission checks apply, scripted dialogs, and a shown
// navigator (460 wide) to push pages on.
struct CorporateFixture : SampleFixture
{
    explicit CorporateFixture(int height = 1400)
        : SampleFixture({.install = devserver::installCorporateSamples, .window = {460, height}})
    {
    }

    devserver::CorporateStore &store() const { return *samples->corporate(); }

    // The requests that reached an action, in order.
    QList<devserver::RecordedRequest> requestsTo(const QString &action) const
    {
        return portal->server.requestsTo(PortalFixture::api(action));
    }
    // A request's body as ordered JSON (member order kept).
    static OrderedJson orderedBody(const devserver::RecordedRequest &request)
    {
        return OrderedJson::parse(request.body.toStdString());
    }
    // The member names of an object, in order.
    static QStringList keysOf(const OrderedJson &object)
    {
        QStringList keys;
        for (auto it = object.begin(); it != object.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        return keys;
    }

    // What of a page a reader could not see at its width: every shown child that reaches past
    // the page's left or right edge (class, name and span), and a list that scrolls sideways.
    static QStringList spills(QWidget *page)
    {
        QStringList found;
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(page))
                continue;
            if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
                if (bar->orientation() == Qt::Horizontal && bar->maximum() > 0)
                    found.append(QStringLiteral("a list scrolls sideways"));
                continue;
            }
            const QRect area(widget->mapTo(page, QPoint(0, 0)), widget->size());
            if (area.left() < 0 || area.right() >= page->width())
                found.append(QStringLiteral("%1 %2 spans %3..%4")
                                 .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                                 .arg(area.left())
                                 .arg(area.right()));
        }
        return found;
    }

    // Lays a sheet's body out taller than it needs and answers the height left below its last
    // widget: a body that keeps its widgets at their own heights leaves the spare space at its
    // end, one that spreads them over the sheet (tall headings, wide gaps) leaves none.
    static int spareBelowSheetBody(QDialog *dialog, int height = 1400)
    {
        auto *sheet = qobject_cast<AdminSheet *>(dialog);
        if (!sheet || !sheet->body() || !sheet->body()->layout())
            return -1;
        QLayout *column = sheet->body()->layout();
        column->setGeometry(QRect(0, 0, 428, height));
        int bottom = 0;
        for (int i = 0; i < column->count(); ++i) {
            if (QWidget *widget = column->itemAt(i)->widget(); widget && !widget->isHidden())
                bottom = qMax(bottom, widget->geometry().bottom() + 1);
        }
        return height - bottom;
    }

    // The least room between a sheet's sides and anything its body shows, the sheet laid out
    // 460 wide; -1 for a dialog that is not a sheet with a body.
    static int sheetBodySideRoom(QDialog *dialog)
    {
        auto *sheet = qobject_cast<AdminSheet *>(dialog);
        if (!sheet || !sheet->body())
            return -1;
        sheet->setAttribute(Qt::WA_DontShowOnScreen);
        sheet->show();
        sheet->resize(460, 740);
        sheet->layout()->activate();
        QCoreApplication::processEvents();
        int room = std::numeric_limits<int>::max();
        for (const QWidget *widget : sheet->body()->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(sheet) || widget->width() <= 0)
                continue;
            const QRect at(widget->mapTo(sheet, QPoint(0, 0)), widget->size());
            room = qMin(room, qMin(at.left(), sheet->width() - 1 - at.right()));
        }
        sheet->hide();
        return room;
    }
};

} // namespace korvath::test
