#pragma once

#include "core/net/endpoint.h"

// The endpoints of the member's account pages, the social sign-in and the app's updates. The
// member's profile, picture and registration are core's (core/net/core_endpoints.h).
namespace korvath::account::endpoints {

// What the site allows: the sign-in providers, the ways to register, whether a contact must be
// verified. Each page reads the reply's shape itself.
inline constexpr Endpoint publicSettings = Endpoint::get(u"Setting/GetPublic");

// Signing in through a provider's page in the browser, before any session stands.
inline constexpr Endpoint socialSignInStart = Endpoint::post(u"Authentication/BeginSocialLogin");
inline constexpr Endpoint socialSignInTicket = Endpoint::post(u"Authentication/ExchangeSocialLoginTicket");

// The member's own account: the profile, its contacts' verification, the password and the
// sign-in history.
inline constexpr Endpoint profileSave = Endpoint::post(u"Authentication/UpdateProfile").signedIn();
inline constexpr Endpoint emailVerificationCode = Endpoint::post(u"Authentication/RequestEmailVerification").signedIn();
inline constexpr Endpoint mobileVerificationCode = Endpoint::post(u"Authentication/RequestMobileVerification").signedIn();
inline constexpr Endpoint contactVerification = Endpoint::post(u"Authentication/VerifyContact").signedIn();
inline constexpr Endpoint passwordChange = Endpoint::post(u"Authentication/ChangePassword").signedIn();
// The first password of an account that signed up without one.
inline constexpr Endpoint firstPassword = Endpoint::post(u"PasswordSecurity/Change").signedIn();
inline constexpr Endpoint signInHistory = Endpoint::get(u"Authentication/GetLoginHistory").signedIn();

// The app's releases for this platform, and the installation's anonymous report with the
// proof it solved.
inline constexpr Endpoint latestRelease = Endpoint::get(u"AppReleases/Latest");
inline constexpr Endpoint releaseOfBuild = Endpoint::get(u"AppReleases/Build");
inline constexpr Endpoint installationChallenge = Endpoint::post(u"AppInstallations/Challenge");
inline constexpr Endpoint installationHeartbeat = Endpoint::post(u"AppInstallations/Heartbeat");

} // namespace korvath::account::endpoints
