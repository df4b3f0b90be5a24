#pragma once

#include <QString>
#include <QWidget>

class QScrollArea;

namespace korvath {

class HeartbeatLogo;
class TextBlock;

// The full-page loading view: the beating logo over the label (shown through loadingLabel, in
// the direction loadingTextDirection gives), centred on the branded page surface. The whole
// view is one live region labelled with the cleaned label.
class BrandedLoadingView : public QWidget
{
    Q_OBJECT

public:
    explicit BrandedLoadingView(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    // The label as shown and announced.
    QString shownLabel() const;

    HeartbeatLogo *logo() const { return m_logo; }
    TextBlock *labelBlock() const { return m_text; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyLabel();

    QString m_label;
    HeartbeatLogo *m_logo;
    TextBlock *m_text;
};

} // namespace korvath
