#include "admin_console/console_page.h"

#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"

#include "core/kit/brand_busy_indicator.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/loading_signal.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/kit/vesk_surface.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QColor consoleBarBlue = QColor::fromRgba(0xFF0859B9);

// Lies over the list while a write runs and takes every pointer event, so nothing below can
// be pressed or scrolled; the keyboard is not held back.
class PointerShield : public QWidget
{
public:
    explicit PointerShield(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }
};

// What the frame shows while a write runs: the small spinner beside its label, in words
// rather than as placeholder cards.
QWidget *consoleBusyLine(const QString &label)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto *indicator = new BrandBusyIndicator(3, label);
    indicator->setFixedSize(19, 19);
    row->addWidget(indicator, 0, Qt::AlignVCenter);
    auto *text = new TextBlock(label);
    text->setObjectName(u"busyText"_s);
    text->setTextStyle(currentTheme().bodyMedium);
    text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    row->addWidget(text, 1, Qt::AlignVCenter);
    return line;
}

} // namespace

QString ConsolePage::deniedMessage()
{
    return u"دسترسی به این بخش فعال نیست."_s;
}

QString ConsolePage::uncertainMessage()
{
    return u"نتیجهٔ عملیات مشخص نیست. پیش از تکرار، وضعیت را از فهرست بررسی کنید."_s;
}

QString ConsolePage::failedMessage()
{
    return u"عملیات انجام نشد. دسترسی و اطلاعات را بررسی کنید و دوباره تلاش کنید."_s;
}

QString ConsolePage::failureTitle()
{
    return u"عملیات انجام نشد"_s;
}

QString ConsolePage::doneTitle()
{
    return u"عملیات انجام شد"_s;
}

QString ConsolePage::reloadTitle()
{
    return u"دریافت بدون ذخیره"_s;
}

QString ConsolePage::reloadQuestion()
{
    return u"تغییرات ذخیره\u200cنشده از دست می\u200cرود. دوباره دریافت شود؟"_s;
}

QCoro::Task<> ConsolePage::reloadByUser(std::function<void()> reload)
{
    if (PageNavigator::hasUnsavedChanges(this)) {
        QPointer<ConsolePage> self(this);
        const bool drop = co_await confirm(reloadTitle(), reloadQuestion());
        if (!self || !drop)
            co_return;
    }
    reload();
}

ConsolePage::ConsolePage(PortalClient *api, const QString &title, QWidget *parent)
    : QWidget(parent), m_api(api), m_title(title)
{
    // The page belongs to the session in force when it opens.
    owner();
    buildFrame();
    if (m_api)
        connect(m_api, &PortalGateway::changed, this, &ConsolePage::rebuild);
}

ConsolePage::~ConsolePage()
{
    dispose();
    for (const QPointer<QWidget> &widget : std::as_const(m_forBody)) {
        if (widget && !widget->parent())
            delete widget;
    }
}

std::optional<QString> ConsolePage::owner()
{
    if (!m_ownerRead) {
        m_ownerRead = true;
        m_owner = m_api ? m_api->currentOwnerKey() : std::nullopt;
    }
    return m_owner;
}

bool ConsolePage::allows(qint64 permission)
{
    const std::optional<QString> bound = owner();
    if (!m_api || m_api->currentOwnerKey() != bound || !bound)
        return false;
    return m_api->adminAllows(permission);
}

bool ConsolePage::allowed()
{
    return allows(permission());
}

void ConsolePage::buildFrame()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_titleWidget = new ScrollingTitle(m_title);
    TextStyle titleStyle = currentTheme().titleLarge;
    titleStyle.size = 18;
    titleStyle.weight = QFont::Bold;
    PortalPageAppBarOptions bar;
    bar.backgroundColor = consoleBarBlue;
    bar.foregroundColor = QColor(Qt::white);
    bar.flexibleSpace = new VeskSurface;
    auto *appBar = new PortalPageAppBar(m_titleWidget, bar, this);
    m_titleWidget->setFont(titleStyle.font());
    page->addWidget(appBar);

    m_content = new QStackedWidget;
    auto *deniedPage = new QWidget;
    auto *deniedColumn = new QVBoxLayout(deniedPage);
    deniedColumn->setContentsMargins(24, 24, 24, 24);
    m_denied = new TextBlock(deniedMessage());
    m_denied->setAlignment(Qt::AlignCenter);
    m_denied->setTextStyle(currentTheme().bodyLarge);
    deniedColumn->addStretch(1);
    deniedColumn->addWidget(m_denied);
    deniedColumn->addStretch(1);
    m_content->addWidget(deniedPage);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    m_column = new QVBoxLayout(list);
    // The list's end stays clear of the shell's floating bottom bar.
    m_column->setContentsMargins(16, 16, 16, PortalPageChrome::bottomPadding(this));
    m_column->setSpacing(12);
    m_busyFeedback = new LoadingFeedback(u"در حال ثبت عملیات…"_s);
    m_busyFeedback->loadingSignal()->setChild(consoleBusyLine(m_busyFeedback->label()));
    m_loadingFeedback = new LoadingFeedback(u"در حال دریافت اطلاعات…"_s);
    auto *retry = new TonalButton(u"بررسی دوبارهٔ وضعیت"_s);
    retry->setIconName(u"round/refresh"_s);
    m_retryButton = retry;
    connect(retry, &QAbstractButton::clicked, this, [this] {
        if (m_retry && !m_busy)
            m_retry();
    });
    m_noticeGap = new QWidget;
    m_noticeGap->setFixedHeight(0);
    m_column->addWidget(m_busyFeedback);
    m_column->addWidget(m_loadingFeedback);
    m_column->addWidget(m_retryButton);
    m_column->addWidget(m_noticeGap);
    m_column->addStretch(1);
    // Room below the list, only ever taken so that a footer can stay where it was pressed.
    m_room = new QWidget;
    m_room->setFixedHeight(0);
    // Hidden while it holds nothing, so that it takes no spacing either.
    m_room->hide();
    m_column->addWidget(m_room);
    m_scroll->setWidget(list);
    // The user scrolled: the footer need not stay where it was pressed any more.
    connect(m_scroll->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_pinnedFooter.reset(); });
    // The page's pinned header, when it has one, stands above the list and never scrolls.
    auto *listPage = new QWidget;
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_headerSlot = new QWidget;
    auto *headerColumn = new QVBoxLayout(m_headerSlot);
    headerColumn->setContentsMargins(16, 16, 16, 0);
    m_headerSlot->hide();
    listColumn->addWidget(m_headerSlot);
    listColumn->addWidget(m_scroll, 1);
    m_content->addWidget(listPage);
    m_shield = new PointerShield(m_scroll);

    auto *surface = new VeskSurface(m_content, true);
    m_gate = new PageLoadingGate(true, surface, u"در حال آماده‌سازی صفحه"_s);
    page->addWidget(m_gate, 1);
    for (QWidget *banner : {static_cast<QWidget *>(m_busyFeedback), static_cast<QWidget *>(m_loadingFeedback), static_cast<QWidget *>(m_retryButton)})
        banner->hide();
}

ErrorFeedback *ConsolePage::errorFeedback() const
{
    return m_errorFeedback;
}

StatusFeedback *ConsolePage::noticeFeedback() const
{
    return m_noticeFeedback;
}

bool ConsolePage::showsDenied() const
{
    return m_content->currentIndex() == 0;
}

bool ConsolePage::absorbsInput() const
{
    return m_shield->isVisible();
}

void ConsolePage::start()
{
    m_started = true;
    rebuild();
    load();
}

void ConsolePage::load()
{
    m_loading = false;
    rebuild();
}

void ConsolePage::replaceFeedback()
{
    // The answer to an action taken at the footer, or at another spot, stands there, above its
    // button; any other (a load's) stands at the top of the list.
    QVBoxLayout *spot = m_answerAtFooter ? m_spot.column.data() : nullptr;
    const bool atSpot = spot != nullptr;
    if (spot != m_answerIn) {
        QBoxLayout *from = m_answerIn ? static_cast<QBoxLayout *>(m_answerIn.data()) : m_column;
        m_answerIn = spot;
        from->removeWidget(m_retryButton);
        if (atSpot)
            spot->addWidget(m_retryButton);
        else
            m_column->insertWidget(m_column->indexOf(m_noticeGap), m_retryButton);
        // Made anew in their new place.
        for (QWidget *shown : {static_cast<QWidget *>(m_errorFeedback), static_cast<QWidget *>(m_noticeFeedback)}) {
            if (shown) {
                shown->hide();
                shown->deleteLater();
            }
        }
        m_errorFeedback = nullptr;
        m_noticeFeedback = nullptr;
    }
    QBoxLayout *place = atSpot ? static_cast<QBoxLayout *>(spot) : m_column;
    // The error and the notice are made anew whenever their text changes, so a screen reader
    // hears the new one.
    const QString errorText = m_error.value_or(QString());
    if (errorText != m_shownError || (m_error.has_value() != bool(m_errorFeedback))) {
        if (m_errorFeedback) {
            m_errorFeedback->hide();
            m_errorFeedback->deleteLater();
        }
        m_errorFeedback = nullptr;
        if (m_error) {
            m_errorFeedback = new ErrorFeedback(failureTitle(), *m_error);
            place->insertWidget(place->indexOf(m_retryButton), m_errorFeedback);
        }
        m_shownError = errorText;
    }
    const QString noticeText = m_notice.value_or(QString());
    if (noticeText != m_shownNotice || (m_notice.has_value() != bool(m_noticeFeedback))) {
        if (m_noticeFeedback) {
            m_noticeFeedback->hide();
            m_noticeFeedback->deleteLater();
        }
        m_noticeFeedback = nullptr;
        if (m_notice) {
            m_noticeFeedback = new StatusFeedback(doneTitle(), *m_notice, FeedbackTone::Success);
            if (atSpot)
                place->addWidget(m_noticeFeedback);
            else
                place->insertWidget(place->indexOf(m_noticeGap), m_noticeFeedback);
        }
        m_shownNotice = noticeText;
    }
    placeNoticeDetail();
}

void ConsolePage::setPinnedHeader(QWidget *header)
{
    m_headerSlot->layout()->addWidget(header);
    m_headerSlot->show();
}

void ConsolePage::setNoticeDetail(QWidget *detail)
{
    m_noticeDetail = detail;
    placeNoticeDetail();
}

void ConsolePage::placeNoticeDetail()
{
    if (!m_noticeDetail)
        return;
    // At the footer the notice ends the answer, above the buttons; at the top it stands
    // before the gap that parts it from the body.
    QBoxLayout *place = m_answerInFooter ? static_cast<QBoxLayout *>(m_footer->answerColumn()) : m_column;
    const int now = place->indexOf(m_noticeDetail);
    const int wanted = m_answerInFooter ? place->count() - 1 : place->indexOf(m_noticeGap) - 1;
    if (now >= 0 && now == wanted)
        return;
    if (m_noticeDetailPlace)
        m_noticeDetailPlace->removeWidget(m_noticeDetail);
    if (m_answerInFooter)
        place->addWidget(m_noticeDetail);
    else
        place->insertWidget(place->indexOf(m_noticeGap), m_noticeDetail);
    m_noticeDetailPlace = place;
    m_noticeDetail->show();
}

void ConsolePage::rebuild()
{
    const bool permitted = allowed();
    m_gate->setLoading(m_loading && permitted);
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, m_busy);
    if (!permitted) {
        m_content->setCurrentIndex(0);
        m_shield->hide();
        return;
    }
    m_content->setCurrentIndex(1);
    m_busyFeedback->setVisible(m_busy);
    m_loadingFeedback->setVisible(m_loading);
    replaceFeedback();
    m_retryButton->setVisible(m_error.has_value() && bool(m_retry) && !m_busy);
    // 12 between the notice and the body, on top of the column's spacing.
    m_noticeGap->setVisible(m_notice.has_value() && !m_answerIn);
    if (!m_loading && !m_body && m_started) {
        m_body = createBody();
        // Before the list's closing stretch and the footer's room.
        m_column->insertWidget(m_column->indexOf(m_room) - 1, m_body);
    }
    if (m_body) {
        m_body->setVisible(!m_loading);
        if (!m_loading)
            refreshBody();
    }
    m_shield->setGeometry(m_scroll->rect());
    m_shield->setVisible(m_busy);
    if (m_busy)
        m_shield->raise();
    // A busy page cannot be left.
    if (m_footer && m_footer->backButton())
        m_footer->backButton()->setEnabled(!m_busy);
    for (const QPointer<QAbstractButton> &back : std::as_const(m_backButtons)) {
        if (back)
            back->setEnabled(!m_busy);
    }
    holdFooter();
}

void ConsolePage::setBusy(bool busy)
{
    m_busy = busy;
}

void ConsolePage::dispose()
{
    ++m_generation;
}

void ConsolePage::closeAfterWrite()
{
    // What was written is saved: leaving asks nothing now.
    if (UnsavedEdits *edits = UnsavedEdits::of(this))
        edits->reset();
    PageNavigator::setUnsavedChanges(this, false);
    m_busy = false;
    rebuild();
    closePage(this);
}

void ConsolePage::childClosed()
{
    m_keepPlace = true;
    // Only for a load that starts on the return itself.
    QTimer::singleShot(0, this, [this] { m_keepPlace = false; });
}

void ConsolePage::keepPlace(int value)
{
    // The rows are laid out first, so that the list is long enough again.
    layOutNow();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    bar->setValue(qMin(value, bar->maximum()));
    // Once more after the next frame, for what was laid out late, unless the user moved it.
    const int set = bar->value();
    QTimer::singleShot(0, this, [this, value, set] {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        if (isVisible() && bar->value() == set)
            bar->setValue(qMin(value, bar->maximum()));
    });
}

void ConsolePage::scrollToTop()
{
    m_scroll->verticalScrollBar()->setValue(0);
    // Once more after the next frame, when the busy banner has been laid out.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            m_scroll->verticalScrollBar()->setValue(0);
    });
}

QCoro::Task<bool> ConsolePage::confirm(QString title, QString text)
{
    co_return co_await DialogService::current().confirm(this, title, text, title, false, QString(),
                                                        ConfirmButtons::TonalAndFilled);
}

ConsolePage::Success ConsolePage::then(std::function<void(const QJsonValue &)> step)
{
    return [step = std::move(step)](QJsonValue data) -> QCoro::Task<> {
        step(data);
        co_return;
    };
}

QCoro::Task<bool> ConsolePage::mutate(qint64 permission, QString path, QJsonObject body, Success success)
{
    return mutateBody(permission, std::move(path), std::move(body), std::move(success));
}

QCoro::Task<bool> ConsolePage::mutateOrdered(qint64 permission, QString path, OrderedJson body, Success success,
                                               WriteMethod method)
{
    return mutateBody(permission, std::move(path), OrderedBody{method, orderedJsonText(body)}, std::move(success));
}

QCoro::Task<bool> ConsolePage::mutateBody(qint64 permission, QString path,
                                            std::variant<QJsonObject, OrderedBody> body, Success success)
{
    if (!allows(this->permission()) || !allows(permission) || m_busy || m_uncertain)
        co_return false;
    QPointer<ConsolePage> self(this);
    m_busy = true;
    m_error.reset();
    m_notice.reset();
    // The control leaves the keyboard's focus; the page keeps it, so Escape still reaches it.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
        setFocus(Qt::OtherFocusReason);
    }
    rebuild();
    // A write started at a footer is answered there, and the footer stays where it was pressed;
    // any other goes to the top, where its answer will stand.
    if (!m_answerAtFooter)
        scrollToTop();

    bool applied = false;
    bool uncertain = false;
    try {
        QJsonValue data;
        if (const QJsonObject *object = std::get_if<QJsonObject>(&body))
            data = co_await m_api->submit(path, *object);
        else if (const OrderedBody *ordered = std::get_if<OrderedBody>(&body))
            data = co_await m_api->writeOrdered(ordered->method, path, ordered->text);
        if (data == QJsonValue(false))
            throw PortalFailure(u"عملیات تأیید نشد."_s);
        if (!self || !allows(this->permission()) || !allows(permission)) {
            if (self) {
                m_busy = false;
                rebuild();
            }
            co_return false;
        }
        applied = true;
        if (success)
            co_await success(data);
        if (self) {
            m_busy = false;
            rebuild();
        }
        co_return true;
    } catch (const PortalFailure &failure) {
        uncertain = failure.outcomeUnknown();
    } catch (...) {
    }
    if (!self)
        co_return false;
    if (allows(this->permission())) {
        // A success step that fails came after the server applied the write: its outcome for
        // the page is unknown too.
        m_uncertain = uncertain || applied;
        m_error = m_uncertain ? uncertainMessage() : failedMessage();
    }
    m_busy = false;
    rebuild();
    co_return false;
}

QCoro::Task<> ConsolePage::runLoad(std::function<QCoro::Task<QJsonValue>()> read,
                                     std::function<void(const QJsonValue &)> apply, QString failureText,
                                     bool clearsUncertain)
{
    const int mine = ++m_generation;
    if (!allows(permission()))
        co_return;
    QPointer<ConsolePage> self(this);
    // The body goes while loading, and the list's place with it: a reload on the return from
    // a child page puts it back.
    std::optional<int> place;
    if (std::exchange(m_keepPlace, false) && m_body && !m_loading)
        place = m_scroll->verticalScrollBar()->value();
    m_loading = true;
    m_error.reset();
    // What a load has to say stands at the top, where its retry is.
    m_answerAtFooter = false;
    rebuild();
    try {
        const QJsonValue data = co_await read();
        if (self && m_generation == mine && allows(permission())) {
            apply(data);
            if (clearsUncertain)
                m_uncertain = false;
        }
    } catch (...) {
        if (self && m_generation == mine)
            m_error = failureText;
    }
    if (!self || m_generation != mine)
        co_return;
    m_loading = false;
    rebuild();
    if (place)
        keepPlace(*place);
}

} // namespace korvath
