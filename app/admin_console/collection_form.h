#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"

#include <QList>

#include <memory>
#include <optional>

namespace korvath {

class ContentFields;
class UnsavedEdits;

// The page that edits one item of a collection over a private copy. "ثبت در فرم" validates
// (each field, then the collection's rule over the item, told at the field it names) and closes
// with the item (its "id", its fields' payload and a caption under "_label");
// "انصراف" and going back close with nothing. It needs no permission number: only that the
// session may administer and is still the one it was opened for. It sends nothing.
class CollectionForm : public ConsolePage
{
    Q_OBJECT

public:
    CollectionForm(PortalClient *client, const QString &title, QList<ContentField> fields, ValueMap values,
                   std::function<std::optional<ContentRefusal>(const ValueMap &)> itemCheck = {},
                   QWidget *parent = nullptr);

    qint64 permission() const override { return 0; }
    bool allowed() override;

    // The answer, shared with whoever waits for the page: set only by "ثبت در فرم".
    std::shared_ptr<std::optional<ValueMap>> answer() const { return m_answer; }

    void submit();
    void cancel();
    ContentFields *form() const { return m_form; }
    QAbstractButton *submitButton() const { return m_submit; }
    QAbstractButton *cancelButton() const { return m_cancel; }

protected:
    QWidget *createBody() override;

private:
    void close();

    QList<ContentField> m_fields;
    ValueMap m_values;
    std::function<std::optional<ContentRefusal>(const ValueMap &)> m_itemCheck;
    std::shared_ptr<std::optional<ValueMap>> m_answer;
    ContentFields *m_form = nullptr;
    UnsavedEdits *m_edits = nullptr;
    QAbstractButton *m_submit = nullptr;
    QAbstractButton *m_cancel = nullptr;
};

} // namespace korvath
