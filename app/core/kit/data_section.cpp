#include "core/kit/data_section.h"

#include "core/kit/focus_hints.h"
#include "core/state/clock.h"
#include "core/kit/request_state.h"

#include <QVBoxLayout>

#include <memory>
#include <stdexcept>
#include <utility>

namespace korvath {

namespace {

// The section's own time-out; shown with the general connection text like any non-portal error.
class LoadTimedOut : public std::runtime_error
{
public:
    LoadTimedOut() : std::runtime_error("section load timed out") {}
};

// Space above and below the loading and failure forms.
constexpr int stateSpace = 20;

} // namespace

DataSection::~DataSection() = default;

void DataSection::place(QLayout *column, QWidget *previous, DataSection *section)
{
    // The layout hands back the item that held the previous section: it is ours to free.
    const std::unique_ptr<QLayoutItem> replaced(previous ? column->replaceWidget(previous, section) : nullptr);
    if (!replaced)
        column->addWidget(section);
    if (previous) {
        previous->hide();
        previous->deleteLater();
    }
}

void DataSection::init(std::optional<QCoro::Task<Erased>> initial)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_hints = new FocusHints(this);
    m_deadline = Clock::current().createTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &ClockTimer::timeout, this, [this] {
        // The load is given up: what it started ends, and what it still completes is dropped.
        m_loads.advance();
        if (m_phase == Phase::Waiting)
            showFailure(std::make_exception_ptr(LoadTimedOut()));
    });

    if (initial)
        follow(m_loads.start(), std::move(*initial), false);
    else
        load();
}

void DataSection::setKey(const QVariant &key)
{
    if (key == m_key)
        return;
    m_key = key;
    load();
}

void DataSection::retry()
{
    if (m_onRetry)
        m_onRetry();
    load();
}

void DataSection::load()
{
    const int generation = m_loads.start();
    if (!m_loader) {
        failAtOnce(std::make_exception_ptr(std::logic_error("section without a loader")));
        return;
    }
    std::optional<QCoro::Task<Erased>> task;
    try {
        task.emplace(m_loads.within(generation, m_loader));
    } catch (...) {
        // A loader that throws before it returns a task fails like its load would, and ends
        // what it started before it threw.
        m_loads.advance();
        failAtOnce(std::current_exception());
        return;
    }
    follow(generation, std::move(*task), true);
}

void DataSection::failAtOnce(std::exception_ptr error)
{
    m_deadline->stop();
    m_data.reset();
    showFailure(std::move(error));
}

void DataSection::follow(int generation, QCoro::Task<Erased> task, bool bounded)
{
    m_data.reset();
    m_error = nullptr;
    m_deadline->stop();
    showWaiting();
    if (bounded)
        m_deadline->start(loadBound);
    // May settle at once when the load completed without waiting.
    watch(QPointer<DataSection>(this), generation, std::move(task));
}

QCoro::Task<> DataSection::watch(QPointer<DataSection> self, int generation, QCoro::Task<Erased> task)
{
    Erased data;
    std::exception_ptr error;
    try {
        data = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!error && !data)
        error = std::make_exception_ptr(std::logic_error("section load gave nothing"));
    self->settle(generation, std::move(data), std::move(error));
}

void DataSection::settle(int generation, Erased data, std::exception_ptr error)
{
    // A newer load has started, or this one already ended (its time-out, say).
    if (!m_loads.isCurrent(generation) || m_phase != Phase::Waiting)
        return;
    m_deadline->stop();
    // The load has ended: what it may have left running is no longer this section's to end.
    m_loads.letGo(generation);
    if (error) {
        showFailure(std::move(error));
    } else {
        m_data = std::move(data);
        showLoaded();
    }
}

void DataSection::showWaiting()
{
    // A focus the form takes with it (the retry) waits for what the load shows.
    m_hints->awaitContent();
    if (m_placeholder) {
        if (QWidget *placeholder = m_placeholder()) {
            display(placeholder, 0);
            setPhase(Phase::Waiting);
            return;
        }
    }
    display(RequestState::waiting(false), stateSpace);
    setPhase(Phase::Waiting);
}

void DataSection::showLoaded()
{
    QWidget *content = m_builder ? m_builder(m_data) : nullptr;
    display(content ? content : new QWidget, 0);
    setPhase(Phase::Loaded);
}

void DataSection::showFailure(std::exception_ptr error)
{
    m_error = std::move(error);
    showFailed();
}

void DataSection::showFailed()
{
    QPointer<DataSection> self(this);
    auto retryHere = [self] {
        if (self)
            self->retry();
    };
    display(RequestState::failed(m_error, retryHere), stateSpace);
    setPhase(Phase::Failed);
}

void DataSection::display(QWidget *widget, int verticalSpace)
{
    if (m_current) {
        // The retry button of the old view may be in the middle of its click.
        m_current->hide();
        m_layout->removeWidget(m_current);
        m_current->deleteLater();
    }
    m_layout->setContentsMargins(0, verticalSpace, 0, verticalSpace);
    m_layout->addWidget(widget);
    m_current = widget;
    widget->show();
}

void DataSection::setPhase(Phase phase)
{
    m_phase = phase;
    if (phase != Phase::Waiting)
        m_hints->settle();
    Q_EMIT phaseChanged(phase);
}

} // namespace korvath
