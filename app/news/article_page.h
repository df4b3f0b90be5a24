#pragma once

#include "core/unavailable_page.h"

namespace korvath {

class PortalClient;

// The article page. (Temporary: replaced by the article page proper.)
class ArticlePage : public UnavailablePage
{
    Q_OBJECT

public:
    ArticlePage(PortalClient *client, qint64 articleId, QWidget *parent = nullptr);
};

} // namespace korvath
