#pragma once

#include "core/net/article_like_history.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

namespace korvath {

// The like button of an article: a heart and "پسندیدن" (an hourglass while the outcome of an
// earlier like is unknown), a filled heart and "پسندیده‌اید" once the like is confirmed,
// followed by the like count. A confirmed like keeps the primary colour though disabled.
class ArticleLikeButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ArticleLikeButton(QWidget *parent = nullptr);

    // None while the journal has not been read (or could not be).
    void setState(std::optional<ArticleLikeState> state, const QString &count);

    QString label() const;
    QString iconName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor foreground() const;

    std::optional<ArticleLikeState> m_state;
    QString m_count = QStringLiteral("0");
};

} // namespace korvath
