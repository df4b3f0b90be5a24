/*
 * Holds the two pieces the short-news pages share: a bordered surface look whose colours are read
 * from the theme handed to it, and the view that stands in for a form until its data is there.
 */
#include "vantra/vantra_box.h"

#include "core/kit/load_state_view.h"

namespace korvath {

using namespace Qt::StringLiterals;

SurfaceLook vantraBoxLook(qreal borderAlpha)
{
    return {.fill = [](const Theme &theme) { return theme.colors.surface; },
            .outline =
                [borderAlpha](const Theme &theme) {
                    QColor border = theme.colors.primary;
                    border.setAlphaF(borderAlpha);
                    return border;
                },
            .radius = 16};
}

LoadStateView *vantraFormState(const QString &label, const std::optional<QString> &failure, QObject *context,
                               std::function<void()> retry)
{
    auto *state = new LoadStateView({.loading = LoadStateLook::Loading::Cards,
                                     .loadingLabel = label,
                                     .failureMark = u"round/error"_s,
                                     .loadingMargin = 20,
                                     .failureMargin = 20});
    // A present but empty failure still shows the failure notice; nullopt alone means the read is
    // running.
    if (failure)
        state->showFailure(*failure);
    else
        state->showLoading();
    // Tied to `context`, the connection ends with it.
    QObject::connect(state, &LoadStateView::retryRequested, context, std::move(retry));
    return state;
}

} // namespace korvath
