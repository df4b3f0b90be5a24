#pragma once

#include "core/net/endpoint.h"

// The endpoints the core itself calls, and the few with rules of their own that the request core
// carries out. An area that calls one of them names it from here.
namespace korvath::core::endpoints {

// Sessions: renewal, restore, sign-out, the profile and the account's synchronised settings.
// The renewal's invalid-token message ends the session: the renewal can never succeed again.
inline constexpr Endpoint renewal = Endpoint::post(u"Authentication/RefreshToken")
                                        .replyObject()
                                        .endsSessionOn(u"توکن تازه‌سازی نامعتبر یا منقضی شده است");
inline constexpr Endpoint profile = Endpoint::get(u"Authentication/GetProfile").signedIn().replyObject();
inline constexpr Endpoint deviceResume = Endpoint::post(u"DeviceLogin/Resume");
inline constexpr Endpoint browserLogout = Endpoint::post(u"BrowserSession/Logout").signedIn();
inline constexpr Endpoint accountSettings = Endpoint::get(u"UserSettings/GetMine").signedIn().replyObject();
inline constexpr Endpoint saveAccountSettings = Endpoint::post(u"UserSettings/SaveMine").signedIn().replyObject();

// Signing in and registering.
inline constexpr Endpoint captcha = Endpoint::post(u"Captcha/Create").replyObject();
inline constexpr Endpoint proofChallenge = Endpoint::post(u"Altcha/Create");
inline constexpr Endpoint passwordLogin = Endpoint::post(u"Authentication/GenerateToken").replyObject();
inline constexpr Endpoint registration = Endpoint::post(u"Authentication/Register");
inline constexpr Endpoint initialPassword = Endpoint::post(u"Authentication/SetInitialPassword");
inline constexpr Endpoint deviceEnrol = Endpoint::post(u"DeviceLogin/Enroll").signedIn().replyObject();
inline constexpr Endpoint deviceForget = Endpoint::post(u"DeviceLogin/Forget");
inline constexpr Endpoint deviceRevoke = Endpoint::post(u"DeviceLogin/Revoke").signedIn();

// The contact form, sent signed in by a member.
inline constexpr Endpoint dynamicFormSubmit = Endpoint::post(u"DynamicForm/Submit").signedInIfAny();

// Pictures and documents: uploads are multipart, the member's picture a download.
inline constexpr Endpoint profilePicture = Endpoint::get(u"ProfileImage/Mine").signedIn().mayBePicture(Endpoint::WebP, 32768);
inline constexpr Endpoint profilePictureUpload = Endpoint::post(u"ProfileImage/Upload").signedIn();
inline constexpr Endpoint profilePictureRemoval = Endpoint::post(u"ProfileImage/Remove").signedIn();
inline constexpr Endpoint cmsImageUpload = Endpoint::post(u"FileManager/Upload").signedIn();
inline constexpr Endpoint corporateDocumentUpload = Endpoint::post(u"CorporateDocument/Upload").signedIn();

// The named reads the client decodes into records.
inline constexpr Endpoint siteCategories = Endpoint::get(u"Category/GetAllSiteNav").replyList();
inline constexpr Endpoint postDetails = Endpoint::get(u"Post/GetPostDetails").signedInIfAny().replyObject();
inline constexpr Endpoint categoryPosts = Endpoint::get(u"Post/GetAllCategoryPost");
inline constexpr Endpoint postList = Endpoint::post(u"Post/GetPostList");
inline constexpr Endpoint holdings = Endpoint::get(u"Shareholder/Mine").signedIn().replyList();

// The endpoints with rules of their own: the prediction identity goes with the first four (the
// votes carry it in their body as well), the assets' photos may be larger, the member's picture
// and a document may be pictures, and the catalog answers its whole object.
inline constexpr Endpoint myPrediction = Endpoint::get(u"MatchPrediction/GetMyPrediction").withPredictionIdentity();
inline constexpr Endpoint prediction = Endpoint::post(u"MatchPrediction/Predict").withPredictionIdentity();
inline constexpr Endpoint playerVotes = Endpoint::post(u"MatchPlayerVote/GetVotes").signedInIfAny().withBrowserId();
inline constexpr Endpoint playerVote = Endpoint::post(u"MatchPlayerVote/VoteMatchPlayer").signedInIfAny().withBrowserId();
inline constexpr Endpoint corporateAssetPhotos = Endpoint::get(u"CorporateAssets/Photos").signedIn().replyCappedAt(6291456);
inline constexpr Endpoint corporateDocument
    = Endpoint::get(u"CorporateDocument/Download").signedIn().mayBePicture(Endpoint::Png | Endpoint::Jpeg);
inline constexpr Endpoint videoCatalog = Endpoint::get(u"AparatVideo/Catalog").wholeReply();
inline constexpr Endpoint videoDetail = Endpoint::get(u"AparatVideo/Detail").wholeReply();

// The live-score stream and its snapshot, read on connections of their own, without the
// client's headers or a session (LiveScoreStream).
inline constexpr Endpoint liveScoreEvents = Endpoint::get(u"Fixture/LiveEvents");
inline constexpr Endpoint liveScoreSnapshot = Endpoint::get(u"Fixture/GetLiveScore");

} // namespace korvath::core::endpoints
