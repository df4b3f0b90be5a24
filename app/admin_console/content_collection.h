#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class PortalClient;
class TextBlock;

// The list editor of a "collection" field: one card per item with "ویرایش", "بالاتر" and
// "حذف", then "افزودن <label>" while the list holds fewer than maxItems. Items are edited on
// a page of their own (CollectionForm) over a copy, so a cancelled edit changes nothing.
// Moving and removing change the shared list in place at once.
class ContentCollection : public QWidget
{
    Q_OBJECT

public:
    ContentCollection(PortalClient *client, ContentField field, ValueList items, bool enabled, QWidget *parent = nullptr);

    ValueList items() const { return m_items; }
    void setFormEnabled(bool enabled);
    bool isFormEnabled() const { return m_enabled; }

    // Fails with "حداقل یک مورد اضافه کنید." when the field is required and the list is empty,
    // or with the first item the field's rule refuses, named by its card's caption.
    bool validate();
    QString errorText() const { return m_error; }

    // Opens the item form for an item, or for a new one, and takes its answer.
    QCoro::Task<> edit(std::optional<qsizetype> position);
    void moveUp(qsizetype position);
    void remove(qsizetype position);

    // The caption of an item's card.
    static QString cardTitle(const ContentValue &item, qsizetype position);

    // The cards' parts, in list order.
    QList<TextBlock *> cardTitles() const { return m_titles; }
    QList<QAbstractButton *> editButtons() const { return m_editButtons; }
    QList<QAbstractButton *> upButtons() const { return m_upButtons; }
    QList<QAbstractButton *> removeButtons() const { return m_removeButtons; }
    QAbstractButton *addButton() const { return m_add; }

private:
    void rebuild();

    PortalClient *m_client;
    ContentField m_field;
    ValueList m_items;
    bool m_enabled;
    QString m_error;
    QVBoxLayout *m_cards;
    QAbstractButton *m_add;
    TextBlock *m_errorBlock;
    QList<TextBlock *> m_titles;
    QList<QAbstractButton *> m_editButtons;
    QList<QAbstractButton *> m_upButtons;
    QList<QAbstractButton *> m_removeButtons;
};

} // namespace korvath
