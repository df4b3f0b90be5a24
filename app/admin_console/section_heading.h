#pragma once

#include <QString>
#include <QWidget>

namespace korvath {

class TextBlock;

// A section heading of a form or a report: bold text on a rounded primary-container band,
// more space above than below.
class SectionHeading : public QWidget
{
    Q_OBJECT

public:
    explicit SectionHeading(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    TextBlock *textBlock() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextBlock *m_text;
};

} // namespace korvath
