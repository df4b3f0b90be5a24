#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "core/net/permissions.h"

#include <QCoroTask>
#include <QPointer>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ContentCollection;
class UnsavedEdits;

// The whole question list of one survey, with each question's options, edited with the
// collection editor and saved at once; each question's "order" is its position.
class SurveyQuestionsPage : public ConsolePage
{
    Q_OBJECT

public:
    SurveyQuestionsPage(PortalClient *client, qint64 surveyId, QWidget *parent = nullptr);

    static const ContentField &questionsField();
    // What a question's bounds say when nobody could answer it: at the most, a most below the
    // least; at the least, a least above the options one may choose.
    static QString boundsText();
    static QString choicesText(qint64 offered);

    qint64 permission() const override { return Permission::surveysEdit; }
    qint64 surveyId() const { return m_surveyId; }
    ValueList questions() const { return m_questions; }
    // The body the save sends for the list as it stands.
    OrderedJson saveBody() const;

    void load() override;
    QCoro::Task<> save();

    ContentCollection *collection() const;
    QAbstractButton *saveButton() const { return m_save; }

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    qint64 m_surveyId;
    ValueList m_questions;
    // Set by a failed load, cleared by a good one: questions that failed to load are never
    // saved over the survey's own.
    bool m_loadFailed = false;
    QVBoxLayout *m_column = nullptr;
    QPointer<ContentCollection> m_collection;
    UnsavedEdits *m_edits = nullptr;
    QAbstractButton *m_save = nullptr;
};

} // namespace korvath
