#pragma once

#include "core/net/endpoint.h"

// The endpoints of the system and security administration, all signed in. The pages check the
// replies' shapes themselves, to show a malformed one as their own failure.
namespace korvath::system_admin::endpoints {

// The site settings sections: most are read from one section read by their key and saved each
// to its own path with PUT; five are read from paths of their own, and the site's information
// is saved with POST.
inline constexpr Endpoint settingsSection = Endpoint::get(u"Setting/GetSection").signedIn();
inline constexpr Endpoint smtpSettingsSave = Endpoint::put(u"Setting/UpdateSmtp").signedIn();
inline constexpr Endpoint smsSettingsSave = Endpoint::put(u"Setting/UpdateSms").signedIn();
inline constexpr Endpoint authenticationSettingsSave = Endpoint::put(u"Setting/UpdateAuthentication").signedIn();
inline constexpr Endpoint participationSettingsSave = Endpoint::put(u"Setting/UpdateParticipation").signedIn();
inline constexpr Endpoint socialSignInSettingsSave = Endpoint::put(u"Setting/UpdateSocialAuthentication").signedIn();
inline constexpr Endpoint systemSettingsSave = Endpoint::put(u"Setting/UpdateSystem").signedIn();
inline constexpr Endpoint sportsProviderSettings = Endpoint::get(u"Setting/GetSportsProvider").signedIn();
inline constexpr Endpoint sportsProviderSettingsSave = Endpoint::put(u"Setting/UpdateSportsProvider").signedIn();
inline constexpr Endpoint passwordPolicy = Endpoint::get(u"PasswordSecurity/GetPolicy").signedIn();
inline constexpr Endpoint passwordPolicySave = Endpoint::put(u"PasswordSecurity/UpdatePolicy").signedIn();
inline constexpr Endpoint webPushSettings = Endpoint::get(u"Setting/GetWebPush").signedIn();
inline constexpr Endpoint webPushSettingsSave = Endpoint::put(u"Setting/UpdateWebPush").signedIn();
inline constexpr Endpoint siteInformation = Endpoint::get(u"SiteInformation/Get").signedIn();
inline constexpr Endpoint siteInformationSave = Endpoint::post(u"SiteInformation/Update").signedIn();
inline constexpr Endpoint botSettings = Endpoint::get(u"Setting/GetBots").signedIn();
inline constexpr Endpoint botSettingsSave = Endpoint::put(u"Setting/UpdateBots").signedIn();
// The one-use token a web-push save carries.
inline constexpr Endpoint webPushSaveToken = Endpoint::post(u"Setting/CreateWebPushSaveToken").signedIn();
// Every account must choose a new password at its next sign-in.
inline constexpr Endpoint passwordChangeForAll = Endpoint::post(u"PasswordSecurity/RequireAllChanges").signedIn();

// A bot's webhook, named by the bot's key in the query.
inline constexpr Endpoint botWebhook = Endpoint::get(u"Bot/GetWebhookInfo").signedIn();
inline constexpr Endpoint botWebhookSet = Endpoint::post(u"Bot/SetWebhook").signedIn();
inline constexpr Endpoint botWebhookRemoval = Endpoint::del(u"Bot/DeleteWebhook").signedIn();

// The security lists, a page at a time; the log's filters go in an ordered body.
inline constexpr Endpoint users = Endpoint::get(u"User/GetAll").signedIn();
inline constexpr Endpoint roles = Endpoint::get(u"Role/GetAll").signedIn();
inline constexpr Endpoint activeSessions = Endpoint::get(u"SessionAdministration/GetActive").signedIn();
inline constexpr Endpoint logs = Endpoint::post(u"Logging/GetAllLogs").signedIn().onlyReads();
inline constexpr Endpoint logDetails = Endpoint::get(u"Logging/GetSystemLogDetails").signedIn();
inline constexpr Endpoint loggingHealth = Endpoint::get(u"Logging/GetLoggingHealth").signedIn();
inline constexpr Endpoint logClearance = Endpoint::post(u"Logging/ClearOldLogs").signedIn();

// Accounts and roles, each named by its id.
inline constexpr Endpoint user = Endpoint::get(u"User/Get").signedIn();
inline constexpr Endpoint userCreation = Endpoint::post(u"User/Create").signedIn();
inline constexpr Endpoint userUpdate = Endpoint::post(u"User/Update").signedIn();
inline constexpr Endpoint userStatusChange = Endpoint::post(u"User/ChangeStatus").signedIn();
inline constexpr Endpoint userPasswordReset = Endpoint::post(u"User/ResetUserPassword").signedIn();
inline constexpr Endpoint userRemoval = Endpoint::post(u"User/Delete").signedIn();
inline constexpr Endpoint role = Endpoint::get(u"Role/Get").signedIn();
inline constexpr Endpoint roleCreation = Endpoint::post(u"Role/Create").signedIn();
inline constexpr Endpoint roleUpdate = Endpoint::post(u"Role/Update").signedIn();
inline constexpr Endpoint roleRemoval = Endpoint::post(u"Role/Delete").signedIn();
inline constexpr Endpoint sessionRevocation = Endpoint::post(u"SessionAdministration/Revoke").signedIn();

// The permissions and which of them are in force.
inline constexpr Endpoint permissions = Endpoint::get(u"Permission/GetAll").signedIn();
inline constexpr Endpoint activePermissions = Endpoint::get(u"Permission/GetAllActivePermissions").signedIn();
inline constexpr Endpoint permissionActivation = Endpoint::post(u"Permission/ChangeActivation").signedIn();

// The app's releases and the installations' statistics.
inline constexpr Endpoint appReleases = Endpoint::get(u"AppReleases/List").signedIn();
inline constexpr Endpoint appReleaseDraft = Endpoint::post(u"AppReleases/Create").signedIn();
inline constexpr Endpoint appReleaseActivation = Endpoint::post(u"AppReleases/Activate").signedIn();
inline constexpr Endpoint installationReport = Endpoint::get(u"AppInstallations/Report").signedIn();

} // namespace korvath::system_admin::endpoints
