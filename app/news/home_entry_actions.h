#pragma once

#include <QWidget>

#include <functional>

namespace korvath {

class KitButton;
class PortalClient;

// The two entry buttons near the top of the home page: the next match's preview and the news
// archive (the home page's all-news action).
class HomeEntryActions : public QWidget
{
    Q_OBJECT

public:
    HomeEntryActions(PortalClient *client, std::function<void()> openArchive, QWidget *parent = nullptr);

    KitButton *previewButton() const { return m_preview; }
    KitButton *archiveButton() const { return m_archive; }

private:
    PortalClient *m_client;
    KitButton *m_preview;
    KitButton *m_archive;
};

} // namespace korvath
