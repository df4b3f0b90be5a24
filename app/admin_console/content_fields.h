#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace korvath {

class ContentInput;
class PortalClient;

// A dynamic form: one ContentInput per field, in order, 14 apart, over one value map that
// they edit in place. A reported change rebuilds the form, then runs the page's onChanged.
// Two rules of the data: with a "blockType" field, "htmlContent", "dynamicFormId" and
// "surveyId" show only for block type 1, 2 and 3 (none counts as 1); with "resultBasisLocked"
// true in the map, the "resultBasis" and "surveyId" inputs are disabled.
class ContentFields : public QWidget
{
    Q_OBJECT

public:
    ContentFields(PortalClient *client, QList<ContentField> fields, ValueMap values, bool enabled,
                  std::function<void()> onChanged = {}, QWidget *parent = nullptr);

    ValueMap values() const { return m_values; }
    void setFormEnabled(bool enabled);
    bool isFormEnabled() const { return m_enabled; }

    // Validates every shown input (each shows its own message); true when all pass.
    bool validate();
    // The first input that did not pass the last validation, else null.
    ContentInput *firstInvalid() const;
    // A check of the page's refused the value of a key: its input (null when not shown) shows
    // the message and counts as the first that did not pass.
    ContentInput *refuse(const QString &key, const QString &message);
    // What the form holds as an edit is judged, for the page's unsaved-edits tracker: the
    // map's values, with an emptied text the same as one never typed.
    QByteArray editSnapshot() const;
    // Brings the inputs up to date with the map and the rules.
    void rebuild();

    QList<ContentInput *> inputs() const;
    // The shown input of a key, else null.
    ContentInput *input(const QString &key) const;

private:
    QString identityOf(const ContentField &field) const;
    bool shows(const ContentField &field) const;
    bool enables(const ContentField &field) const;

    PortalClient *m_client;
    QList<ContentField> m_fields;
    ValueMap m_values;
    bool m_enabled;
    std::function<void()> m_onChanged;
    QVBoxLayout *m_column;
    QList<QPair<QString, QPointer<ContentInput>>> m_inputs;
    QPointer<ContentInput> m_firstInvalid;
};

} // namespace korvath
