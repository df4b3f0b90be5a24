#pragma once

#include "core/net/endpoint.h"

// The endpoints the editorial desk calls, all of them signed in.
namespace korvath::editorial::endpoints {

// The desk's posts: a page of them, one to edit, saving and deleting.
inline constexpr Endpoint posts = Endpoint::get(u"Post/GetAll").signedIn();
inline constexpr Endpoint post = Endpoint::get(u"Post/Get").signedIn();
inline constexpr Endpoint createPost = Endpoint::post(u"Post/Create").signedIn();
inline constexpr Endpoint updatePost = Endpoint::post(u"Post/Update").signedIn();
inline constexpr Endpoint deletePost = Endpoint::post(u"Post/Delete").signedIn();

// The messenger targets the publish panel offers: a news post's, and a short news item's (the
// short-news dispatch reads them too).
inline constexpr Endpoint postPublishTargets = Endpoint::get(u"Post/GetBotPublishTargets").signedIn();
inline constexpr Endpoint shortNewsTargets = Endpoint::get(u"VantraVesk/GetTargets").signedIn();

// The categories: a page of them, one to edit, saving and deleting, the parents a category may
// take and the category types.
inline constexpr Endpoint categories = Endpoint::get(u"Category/GetAll").signedIn();
inline constexpr Endpoint category = Endpoint::get(u"Category/Get").signedIn();
inline constexpr Endpoint createCategory = Endpoint::post(u"Category/Create").signedIn();
inline constexpr Endpoint updateCategory = Endpoint::post(u"Category/Update").signedIn();
inline constexpr Endpoint deleteCategory = Endpoint::post(u"Category/Delete").signedIn();
inline constexpr Endpoint parentCategoryChoices = Endpoint::get(u"Category/GetAllLookup").signedIn();
inline constexpr Endpoint categoryTypes = Endpoint::get(u"CategoryType/GetAll").signedIn();

// The hashtags: a page of them, one to edit, saving and deleting, and the editors' picker.
inline constexpr Endpoint hashtags = Endpoint::get(u"Hashtag/GetAll").signedIn();
inline constexpr Endpoint hashtag = Endpoint::get(u"Hashtag/Get").signedIn();
inline constexpr Endpoint createHashtag = Endpoint::post(u"Hashtag/Create").signedIn();
inline constexpr Endpoint updateHashtag = Endpoint::post(u"Hashtag/Update").signedIn();
inline constexpr Endpoint deleteHashtag = Endpoint::post(u"Hashtag/Delete").signedIn();
inline constexpr Endpoint hashtagChoices = Endpoint::get(u"Hashtag/GetAllLookUp").signedIn();

// The media library: one page of a folder.
inline constexpr Endpoint mediaFolder = Endpoint::get(u"FileManager/list").signedIn();

} // namespace korvath::editorial::endpoints
