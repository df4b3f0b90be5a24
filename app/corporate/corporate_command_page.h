#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "corporate/corporate_mutation.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

class QAbstractButton;

namespace korvath {

class AdminFact;
class ContentFields;
class CardSurface;

// What one server command is: protect old person files, generate a fixed report, generate
// the monthly payroll.
struct CorporateCommandShape
{
    QString title;
    Endpoint endpoint;
    QString action;         // the action token's name
    qint64 permission = 0;  // of the page and of the command
    QList<ContentField> fields;
    // The rows of the result: reply key and label, in display order.
    QList<QPair<QString, QString>> resultLabels;
};

// The three commands of the back office, as their pages open them.
CorporateCommandShape protectPeopleCommand();  // "حفاظت از پرونده‌های قدیمی" (the people register)
CorporateCommandShape generateReportCommand(); // "تولید گزارش ثابت" (the financial reports)
CorporateCommandShape payrollCommand();        // "تولید حقوق ماهانه" (the engagements register)

// A page that runs one command once, with a small form, and then shows the server's result
// as labelled rows. A page holding a result can only be left.
class CorporateCommandPage : public CorporateMutation
{
    Q_OBJECT

public:
    CorporateCommandPage(PortalClient *client, CorporateCommandShape shape, QWidget *parent = nullptr);

    // Pushes the page above `place` and waits until it is gone; the opener reloads its list
    // then, whatever became of the command.
    static QCoro::Task<> run(QWidget *place, PortalClient *client, CorporateCommandShape shape);

    qint64 permission() const override { return m_shape.permission; }
    const CorporateCommandShape &shape() const { return m_shape; }
    ValueMap values() const { return m_values; }

    QCoro::Task<> submit() { co_await submitWrite(); }

    ContentFields *form() const { return m_form; }
    QAbstractButton *submitButton() const { return footerMainButton(); }
    QAbstractButton *backButton() const { return footerBackButton(); }
    // The result card, shown once a result object is held.
    CardSurface *resultCard() const { return m_result; }
    QList<AdminFact *> resultRows() const;

    static QString confirmText();       // "این عملیات با اطلاعات انتخاب‌شده ثبت شود؟"
    static QString startFailureText();  // "عملیات آغاز نشد. دوباره تلاش کنید."
    static QString doneText();          // "عملیات ثبت شد. نتیجهٔ تأییدشدهٔ سرور در زیر نمایش داده می‌شود."
    static QString noDetailsText();     // "عملیات تأیید شد، اما جزئیات نتیجه دریافت نشد. …"

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    bool maySubmit() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;
    QCoro::Task<> writeConfirmed(bool followedUp) override;

    // The gallery shows a page holding a result.
    void showResult(QJsonValue receipt);

private:
    void fillResult();

    CorporateCommandShape m_shape;
    ValueMap m_values;

    ContentFields *m_form = nullptr;
    CardSurface *m_result = nullptr;
};

} // namespace korvath
