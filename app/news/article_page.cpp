#include "news/article_page.h"

namespace korvath {

ArticlePage::ArticlePage(PortalClient *, qint64, QWidget *parent) : UnavailablePage(parent) {}

} // namespace korvath
