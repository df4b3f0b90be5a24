#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class FilledButton;
class FormTextField;
class PortalClient;
class SelectionOption;
class TextBlock;
class UnsavedEdits;

// The answer form of one survey: single choice, multiple choice, ranking and free-text
// questions, notes on options that allow them, and the respondent's name when nobody is signed
// in (such answers carry the run's anonymous token). It validates the questions in order,
// stopping at the first problem, and posts the answers to news::endpoints::surveyResponse. Unlike the
// other writes of the client, a failed submission (whatever its outcome) leaves the form ready
// to be sent again, with the failure's message. Answers chosen or typed and not yet sent are
// unsaved edits of the page the form is on.
class SurveyForm : public QWidget
{
    Q_OBJECT

public:
    SurveyForm(PortalClient *client, QJsonObject survey, QWidget *parent = nullptr);
    ~SurveyForm() override;

    enum class Kind { Single = 1, Multiple = 2, Ranking = 3, FreeText = 4 };
    // What the form shows: the form, or only the text of the gate that keeps it closed.
    enum class Gate { Open, SignIn, Shareholders };

    // One text per run shared by every anonymous answer (a new random id on first use).
    static QString anonymousToken();
    static QString signInText();
    static QString shareholdersText();

    Gate gate() const { return m_gate; }
    QJsonObject survey() const { return m_survey; }

    QString message() const { return m_message; }
    bool isSending() const { return m_sending; }
    bool isSent() const { return m_sent; }

    // Null while a gate is shown or while signed in.
    FormTextField *nameField() const { return m_name; }
    FilledButton *submitButton() const { return m_submit; }
    // The gate's text while a gate is shown, else null.
    TextBlock *gateText() const { return m_gateText; }

    // The tiles of a choice question, in option order.
    QList<SelectionOption *> optionTiles(qint64 questionId) const;
    // The block of one question: its heading and its inputs.
    QWidget *questionBlock(qint64 questionId) const;
    // What a refused question says under its inputs (a text answer in its field); empty when
    // it says nothing.
    QString problemShown(qint64 questionId) const;
    // The text field of a free-text question.
    FormTextField *answerField(qint64 questionId) const;
    // The note field shown under a selected option that allows one, else null.
    FormTextField *noteField(qint64 optionId) const;
    // The selected option ids of a question, in selection (or ranking) order.
    QList<qint64> selection(qint64 questionId) const { return m_selections.value(questionId); }
    // The up-arrow buttons of a ranking question's rows, and the rows' texts as shown ("۱ C"…).
    QList<QAbstractButton *> rankingButtons(qint64 questionId) const;
    QStringList rankingRows(qint64 questionId) const;

    // The first validation problem, or empty text.
    QString validationMessage() const;
    // The body the answers would be sent with now.
    QJsonObject responseBody() const;
    // The same as JSON text with its members in the order the server expects.
    QByteArray responseText() const;

    // Validates and submits (what the button does).
    QCoro::Task<> send();

private:
    struct QuestionView
    {
        QJsonObject question;
        qint64 id = 0;
        int kind = 2;
        QWidget *block = nullptr;
        QWidget *options = nullptr;      // the tiles, notes and ranking, rebuilt on changes
        QVBoxLayout *optionsLayout = nullptr;
        QList<SelectionOption *> tiles;
        QHash<qint64, FormTextField *> notes;
        QWidget *ranking = nullptr;
        QList<QAbstractButton *> rankButtons;
        QStringList rankRows;
        FormTextField *answer = nullptr;
        // What a refusal found wrong with a choice, under its tiles (a text answer says it in
        // its field).
        TextBlock *problem = nullptr;
    };

    Gate currentGate() const;
    // What is wrong with the answer to one question, or empty text.
    QString problemWith(const QJsonObject &question) const;
    // Says again what is wrong with a refused question once its answer changes.
    void recheck(qint64 questionId);
    void showProblem(QuestionView &view, const QString &problem);
    void rebuild();
    void buildForm(QVBoxLayout *column);
    QWidget *buildQuestion(QuestionView &view);
    void buildOptions(QuestionView &view);
    void toggle(qint64 questionId, qint64 optionId, bool selected);
    void moveUp(qint64 questionId, int index);
    QuestionView *viewOf(qint64 questionId);
    const QuestionView *viewOf(qint64 questionId) const;
    void refresh();
    void followClient();
    // What the user has answered so far, for the unsaved mark.
    QByteArray answersSnapshot() const;

    QPointer<PortalClient> m_client;
    QJsonObject m_survey;
    QList<QJsonObject> m_questions;
    Gate m_gate = Gate::Open;
    bool m_signedIn = false;

    QHash<qint64, QList<qint64>> m_selections;
    QHash<qint64, QString> m_answers;
    QHash<qint64, QString> m_notes;
    QString m_nameText;
    QString m_message;
    bool m_sending = false;
    bool m_sent = false;

    QVBoxLayout *m_root;
    QWidget *m_content = nullptr;
    QWidget *m_inputs = nullptr;
    QList<QuestionView> m_views;
    FormTextField *m_name = nullptr;
    TextBlock *m_gateText = nullptr;
    QWidget *m_messageBox = nullptr;
    TextBlock *m_messageText = nullptr;
    FilledButton *m_submit = nullptr;
    UnsavedEdits *m_edits = nullptr;
};

} // namespace korvath
