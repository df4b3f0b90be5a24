#pragma once

#include "core/kit/kit_buttons.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace korvath::test {

// A list's rows as a console list makes them: a card per key with one button, made anew from
// keys each time the list is read, the old cards hidden and deleted as they go.
struct KeyedRows
{
    // `label` gives each button's words ("%1": the key); named, each card is named by its key
    // and each button alike.
    void show(const QList<int> &keys, const QString &label, bool named = false)
    {
        for (QWidget *old : std::as_const(cards)) {
            layout->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        cards.clear();
        buttons.clear();
        for (int key : keys) {
            auto *card = new QWidget;
            auto *button = new TonalButton(label.arg(key));
            if (named) {
                card->setObjectName(QStringLiteral("row-%1").arg(key));
                button->setObjectName(QStringLiteral("toggle"));
            }
            (new QVBoxLayout(card))->addWidget(button);
            layout->addWidget(card);
            card->show();
            cards.append(card);
            buttons.insert(key, button);
        }
    }

    QVBoxLayout *layout = new QVBoxLayout;
    QList<QWidget *> cards;
    QHash<int, QPointer<QAbstractButton>> buttons;
};

} // namespace korvath::test
