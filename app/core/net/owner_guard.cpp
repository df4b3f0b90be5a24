#include "core/net/owner_guard.h"

#include "core/net/reply_envelope.h"

namespace korvath {

void OwnerGuard::fail(std::exception_ptr taskFailure)
{
    bool outcomeUnknown = false;
    if (taskFailure) {
        try {
            std::rethrow_exception(taskFailure);
        } catch (const PortalFailure &failure) {
            outcomeUnknown = failure.outcomeUnknown();
        } catch (...) {
            // Any other failure of a gone client's wait says nothing of what was applied.
        }
    }
    throw PortalFailure(unreachableReplyText(), outcomeUnknown);
}

} // namespace korvath
