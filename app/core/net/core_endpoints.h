#pragma once

#include "core/net/endpoint.h"

// The endpoints the core itself calls or treats apart. An area that calls one of them names it
// from here.
namespace korvath::core::endpoints {

// Sessions: renewal, restore, sign-out, the profile and the account's synchronised settings.
inline constexpr Endpoint renewal = Endpoint::post(u"Authentication/RefreshToken").replyObject();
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
inline constexpr Endpoint profilePicture = Endpoint::get(u"ProfileImage/Mine").signedIn();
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

// The request core treats these apart: the prediction identity goes with the first four (the
// votes carry it in their body as well), the assets' photos may be larger, a document may
// also come as a picture, and the catalog answers its whole object.
inline constexpr Endpoint myPrediction = Endpoint::get(u"MatchPrediction/GetMyPrediction");
inline constexpr Endpoint prediction = Endpoint::post(u"MatchPrediction/Predict");
inline constexpr Endpoint playerVotes = Endpoint::post(u"MatchPlayerVote/GetVotes").signedInIfAny();
inline constexpr Endpoint playerVote = Endpoint::post(u"MatchPlayerVote/VoteMatchPlayer").signedInIfAny();
inline constexpr Endpoint corporateAssetPhotos = Endpoint::get(u"CorporateAssets/Photos").signedIn();
inline constexpr Endpoint corporateDocument = Endpoint::get(u"CorporateDocument/Download").signedIn();
inline constexpr Endpoint videoCatalog = Endpoint::get(u"AparatVideo/Catalog");
inline constexpr Endpoint videoDetail = Endpoint::get(u"AparatVideo/Detail");

} // namespace korvath::core::endpoints
