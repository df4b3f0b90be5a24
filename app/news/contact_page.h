#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace korvath {

class DataSection;
class NativeContactForm;
class PortalClient;

// "ارتباط با کوروات": the page that loads the current contact form definition
// (news::endpoints::contactForm, 6 s) and shows it as a NativeContactForm, or says that the
// form is not active and gives the outlet's e-mail address instead.
class ContactPage : public QWidget
{
    Q_OBJECT

public:
    explicit ContactPage(PortalClient *client, QWidget *parent = nullptr);

    static constexpr std::chrono::milliseconds loadLimit{6000};

    DataSection *section() const { return m_section; }
    // The form once the definition is loaded and active, else null.
    NativeContactForm *form() const;

    // The definition as the server answers it.
    static QCoro::Task<QJsonValue> loadDefinition(QPointer<PortalClient> client);
    // What the section shows for a definition.
    static QWidget *present(PortalClient *client, const QJsonValue &definition);

private:
    DataSection *m_section;
};

} // namespace korvath
