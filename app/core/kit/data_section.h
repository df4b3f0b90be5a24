#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLayout;
class QVBoxLayout;

namespace korvath {

class ClockTimer;
class FocusHints;

// A self-contained loader block for one server-backed section of a page.
//
// It starts its load when it is created, bounds it to 30 s on the application Clock, shows a
// placeholder while waiting, hands the result to the builder and offers a retry in place after
// a failure (the PortalFailure text, or the general connection text for anything else, the
// time-out included). It loads once per instance: again only through its retry, or when the
// parent gives it a different key. A load the section no longer waits for (its bound passed, a
// newer one started, the section is gone) is abandoned: the reads the loader started end at
// once (see LoadGeneration), and whatever it still completes is ignored. A focus its retry
// took with it waits while the load runs and lands on what the section shows next
// (FocusHints): the new retry when it failed again.
//
//     auto *section = new DataSection(DataSection::Options<QList<NewsArticle>>{
//         .loader = [client] { return client->homeNews(8); },
//         .builder = [](const QList<NewsArticle> &news) { return new NewsList(news); },
//         .key = QVariant(page),
//     });
//     ...
//     section->setKey(QVariant(nextPage)); // a new key: a fresh load; the same key: nothing
//
// The loader must not be a capturing coroutine lambda: let it be a plain lambda that calls a
// coroutine (a member or free function taking its arguments by value), as above.
class DataSection : public QWidget
{
    Q_OBJECT

public:
    template<typename T>
    using Loader = std::function<QCoro::Task<T>()>;
    template<typename T>
    using Builder = std::function<QWidget *(const T &data)>;
    // Builds a fresh placeholder each time the section waits.
    using Placeholder = std::function<QWidget *()>;

    template<typename T>
    struct Options
    {
        Loader<T> loader;
        Builder<T> builder;
        // An already started load used instead of the first call of the loader; not bounded.
        std::optional<QCoro::Task<T>> initial;
        // Runs just before each retry (to drop a cached result, say).
        std::function<void()> onRetry;
        // Without one the loading form of RequestState is shown.
        Placeholder placeholder;
        QVariant key;
    };

    enum class Phase { Waiting, Loaded, Failed };
    Q_ENUM(Phase)

    // The bound on every load started by the loader.
    static constexpr std::chrono::milliseconds loadBound{30000};

    template<typename T>
    explicit DataSection(Options<T> options, QWidget *parent = nullptr);
    ~DataSection() override;

    // Puts a page's new section where its previous one was (or at the end of the column when
    // there was none); the previous one is hidden now and deleted once the current event is done.
    static void place(QLayout *column, QWidget *previous, DataSection *section);

    // The parent's new loader or builder; neither reloads. A new builder is applied to data
    // already loaded.
    template<typename T>
    void setLoader(Loader<T> loader) { m_loader = eraseLoader<T>(std::move(loader)); }
    template<typename T>
    void setBuilder(Builder<T> builder);
    void setOnRetry(std::function<void()> onRetry) { m_onRetry = std::move(onRetry); }
    void setPlaceholder(Placeholder placeholder) { m_placeholder = std::move(placeholder); }

    // A key different from the current one drops the section's load and result and loads
    // from scratch; an equal key changes nothing.
    void setKey(const QVariant &key);
    QVariant key() const { return m_key; }

    // Runs onRetry, then loads again (bounded) and shows the waiting form meanwhile.
    void retry();

    Phase phase() const { return m_phase; }
    // What the section shows now: the placeholder, a RequestState or the built content.
    QWidget *current() const { return m_current; }
    // The failure of the last load; null unless the phase is Failed.
    std::exception_ptr error() const { return m_error; }

Q_SIGNALS:
    void phaseChanged(DataSection::Phase phase);

private:
    using Erased = std::shared_ptr<const void>;
    using ErasedLoader = std::function<QCoro::Task<Erased>()>;
    using ErasedBuilder = std::function<QWidget *(const Erased &)>;

    template<typename T>
    static QCoro::Task<Erased> erase(QCoro::Task<T> task)
    {
        T value = co_await task;
        co_return Erased(std::make_shared<const T>(std::move(value)));
    }
    template<typename T>
    static ErasedLoader eraseLoader(Loader<T> loader)
    {
        if (!loader)
            return {};
        return [loader = std::move(loader)]() { return erase<T>(loader()); };
    }
    template<typename T>
    static ErasedBuilder eraseBuilder(Builder<T> builder)
    {
        if (!builder)
            return {};
        return [builder = std::move(builder)](const Erased &data) {
            return builder(*std::static_pointer_cast<const T>(data));
        };
    }

    void init(std::optional<QCoro::Task<Erased>> initial);
    // Starts a load through the loader, bounded.
    void load();
    // A load that failed before it had a task to wait on.
    void failAtOnce(std::exception_ptr error);
    void follow(int generation, QCoro::Task<Erased> task, bool bounded);
    static QCoro::Task<> watch(QPointer<DataSection> self, int generation, QCoro::Task<Erased> task);
    void settle(int generation, Erased data, std::exception_ptr error);
    void showWaiting();
    void showLoaded();
    void showFailure(std::exception_ptr error);
    void showFailed();
    void display(QWidget *widget, int verticalSpace);
    void setPhase(Phase phase);

    ErasedLoader m_loader;
    ErasedBuilder m_builder;
    std::function<void()> m_onRetry;
    Placeholder m_placeholder;
    QVariant m_key;

    QVBoxLayout *m_layout = nullptr;
    ClockTimer *m_deadline = nullptr;
    FocusHints *m_hints = nullptr;
    QPointer<QWidget> m_current;
    Phase m_phase = Phase::Waiting;
    // What the loader started for the current load belongs to it.
    LoadGeneration m_loads;
    Erased m_data;
    std::exception_ptr m_error;
};

template<typename T>
DataSection::DataSection(Options<T> options, QWidget *parent)
    : QWidget(parent),
      m_loader(eraseLoader<T>(std::move(options.loader))),
      m_builder(eraseBuilder<T>(std::move(options.builder))),
      m_onRetry(std::move(options.onRetry)),
      m_placeholder(std::move(options.placeholder)),
      m_key(std::move(options.key))
{
    std::optional<QCoro::Task<Erased>> initial;
    if (options.initial)
        initial.emplace(erase<T>(std::move(*options.initial)));
    init(std::move(initial));
}

template<typename T>
void DataSection::setBuilder(Builder<T> builder)
{
    m_builder = eraseBuilder<T>(std::move(builder));
    if (m_phase == Phase::Loaded)
        showLoaded();
}

} // namespace korvath
